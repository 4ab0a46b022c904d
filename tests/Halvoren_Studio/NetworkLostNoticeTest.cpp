// "Network connection lost" over the main window, from the reachability of the kernel's routes in a
// network namespace of the test's own (the test adds and deletes the default route), with a recording
// stand-in of the GUI library.
#include <QTest>
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "AppInfo.h"
#include "GuiStub.h"
#include "HalvorenUI/Controls/Toast.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

namespace {

using Halvoren::Test::WaitFor;

void Sh(const char* command)
{
    ASSERT_EQ(std::system(command), 0) << command;
}

TEST(NetworkLostNotice, OnceAtAnOfflineStartThenAtEveryLossUntilTheCoordinatorGoes)
{
    Halvoren::Test::GuiStub::Reset();
    std::system("ip route del default 2>/dev/null");
    Sh("ip link set veth-hvn-b up && ip link set veth-hvn-a up");
    // Long enough for two notices to be on the screen together.
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(20000);
    CommandLine::setArguments({QStringLiteral("Halvoren")});
    AppDelegate delegate(std::make_unique<QtAppContainerComponent>(
        std::make_unique<HVQtBridge>(),
        std::make_unique<Halvoren::Shell::NetworkReachabilityService>(Halvoren::Shell::NetworkReachabilityService::Backend::rtnetlink)));
    delegate.applicationDidFinishLaunching(new AppMenu());
    QWidget* content = delegate.mainWindow()->centralWidget();
    auto notices = [&] {
        int count = 0;
        for (HalvorenUI::Toast* toast : content->findChildren<HalvorenUI::Toast*>())
            count += toast->type().message == QStringLiteral("Network connection lost") &&
                     toast->type().kind == HalvorenUI::ToastType::Kind::error && toast->closeButton()->isVisibleTo(toast);
        return count;
    };
    EXPECT_TRUE(WaitFor([&] { return notices() == 1; }));
    // The connection back: nothing.
    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    QTest::qWait(700);
    EXPECT_EQ(notices(), 1);
    // Lost again: a second notice beside the first.
    Sh("ip route del default");
    EXPECT_TRUE(WaitFor([&] { return notices() == 2; }));

    // Without the coordinator (a forced update replaces it) the losses go untold.
    Halvoren::Test::LogTail log;
    delete delegate.coordinator();
    Sh("ip route add default via 10.213.0.2 dev veth-hvn-a");
    QTest::qWait(500);
    Sh("ip route del default");
    QTest::qWait(700);
    EXPECT_FALSE(log.Contains("Network connection lost")) << log.Text();
    delegate.applicationWillTerminate();
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(6000);
}

} // namespace
