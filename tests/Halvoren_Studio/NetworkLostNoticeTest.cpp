// "Network connection lost" over the main window, from the reachability of the kernel's routes in a
// network namespace of the test's own (the test adds and deletes the default route), with a recording
// stand-in of the GUI library.
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "AppDelegate.h"
#include "AppInfo.h"
#include "GuiStub.h"
#include "HalvorenUI/Controls/Toast.h"
#include "config/Configuration.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

namespace {

using Halvoren::Test::WaitFor;

void Sh(const char* command)
{
    ASSERT_EQ(std::system(command), 0) << command;
}

TEST(NetworkLostNotice, OnceAtAnOfflineStartThenAtEveryLossUntilTheCoordinatorGoes)
{
    Halvoren::Test::GuiStub::Reset();
    // The GUI's main window: another toolkit's window inside the shell's, which the notice lies over.
    Halvoren::Test::XWindowClient x;
    Halvoren::Test::GuiStub::SetView(x.Window(0, 0, 50, 50, 0x204060, false));
    std::system("ip route del default 2>/dev/null");
    Sh("ip link set veth-hvn-b up && ip link set veth-hvn-a up");
    // Long enough for two notices to be on the screen together.
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(20000);
    CommandLine::setArguments({QStringLiteral("Halvoren")});
    // The launch's update check asks a closed port of this machine.
    Halvoren::Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
    AppDelegate delegate(std::make_unique<QtAppContainerComponent>(
        std::make_unique<HVQtBridge>(),
        std::make_unique<Halvoren::Shell::NetworkReachabilityService>(Halvoren::Shell::NetworkReachabilityService::Backend::rtnetlink)));
    delegate.applicationDidFinishLaunching(new AppMenu());
    QWidget* content = delegate.mainWindow()->centralWidget();
    auto notices = [&] {
        int count = 0;
        // A toast is a plain QWidget to the meta-object system: told apart by its C++ type.
        for (QWidget* child : content->findChildren<QWidget*>())
            if (const auto* toast = dynamic_cast<HalvorenUI::Toast*>(child))
                count += toast->type().message == QStringLiteral("Network connection lost") &&
                         toast->type().kind == HalvorenUI::ToastType::Kind::error && toast->closeButton()->isVisibleTo(toast);
        return count;
    };
    EXPECT_TRUE(WaitFor([&] { return notices() == 1; }));
    // What the screen shows once the notice has faded in.
    QTest::qWait(600);
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    Halvoren::Test::ReadWindowImage(x.Root(), QRect(content->mapToGlobal(QPoint()), content->size()))
        .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/network-lost-notice.png"));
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
    Halvoren::Test::GuiStub::SetView(0);
    HalvorenUI::Toast::timeout = std::chrono::milliseconds(6000);
}

} // namespace
