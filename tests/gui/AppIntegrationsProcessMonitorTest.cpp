// The editing-application monitor: its window choice, its start and stop, whom it tells what, and its
// X11 window list on real windows of other processes.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "AppIntegrationsProcessMonitor.h"
#include "support/WaitFor.h"
#include "support/gui/OtherProcessWindow.h"

using Halvoren::Test::OtherProcessWindow;
using Halvoren::Test::WaitFor;
using Found = std::vector<std::pair<AppIntegrationType, std::int64_t>>;
constexpr auto Resolve = AppIntegrationType::DavinciResolve;
constexpr auto Flame = AppIntegrationType::AutodeskFlame;

namespace {

// A window is given as application name, title, window number, width and height. The expected list
// is compared in order, so its sequence is part of the result.
struct ChoiceCase {
    const char* name;
    std::vector<AppIntegrationsProcessMonitor::WindowInfo> windows;
    Found expected;
};

class WindowChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowChoice, LargestTitledWindowOfEachApplication)
{
    EXPECT_EQ(AppIntegrationsProcessMonitor::ChooseWindows(GetParam().windows), GetParam().expected) << GetParam().name;
}

// Size means area: 100 x 50 beats 10 x 10, while 20 x 20 and 40 x 10 are both 400, so the earlier
// one stays. An empty title or a zero side rules a window out however large it is, and an
// application with no usable window is left out of the result.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowChoice,
    testing::Values(
        ChoiceCase{"nothing", {}, {}},
        ChoiceCase{"largest wins", {{"DaVinci Resolve", "Small", 1, 10, 10}, {"DaVinci Resolve", "Big", 2, 100, 50}}, {{Resolve, 2}}},
        ChoiceCase{"first of equals", {{"flame", "A", 7, 20, 20}, {"flame", "B", 8, 40, 10}}, {{Flame, 7}}},
        ChoiceCase{"untitled and empty are skipped",
                   {{"flame", "", 1, 500, 500}, {"flame", "T", 2, 0, 90}, {"flame", "T", 3, 90, 0}, {"flame", "T", 4, 5, 5}},
                   {{Flame, 4}}},
        ChoiceCase{"only unusable windows", {{"flame", "", 1, 500, 500}, {"DaVinci Resolve", "T", 2, 0, 0}}, {}},
        ChoiceCase{"case-insensitive substring", {{"davinci RESOLVE studio", "T", 5, 1, 1}, {"Autodesk Flame 2025", "T", 6, 1, 1}},
                   {{Resolve, 5}, {Flame, 6}}},
        ChoiceCase{"one window, both applications", {{"flame for davinci resolve", "T", 9, 3, 3}}, {{Resolve, 9}, {Flame, 9}}},
        ChoiceCase{"others ignored", {{"editor", "T", 1, 800, 600}}, {}},
        ChoiceCase{"ascending by type", {{"flame", "T", 1, 1, 1}, {"DaVinci Resolve", "T", 2, 1, 1}}, {{Resolve, 2}, {Flame, 1}}}),
    [](const auto& info) {
        // GoogleTest allows just letters, digits and underscores in these names, so "largest wins"
        // becomes "largest_wins". Case names must still differ after that.
        std::string name = info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// Polls what the test scripts, one answer a pass (the last one repeats), at a test's short interval.
class ScriptedMonitor : public AppIntegrationsProcessMonitor {
public:
    ScriptedMonitor()
        : AppIntegrationsProcessMonitor(std::chrono::milliseconds(5))
    {
    }
    // The polling thread calls the virtual PollProcesses. It has to end here, while this class's
    // override, lock and script still exist; the base destructor would be too late.
    ~ScriptedMonitor() override { Stop(); }
    Found PollProcesses() override
    {
        // Runs on the monitor's thread while a test may call Script from its own, so both take the
        // lock. The counter is atomic because tests read it without the lock.
        std::lock_guard guard(lock);
        ++polls;
        if (script.size() > 1) {
            Found next = script.front();
            script.pop_front();
            return next;
        }
        return script.empty() ? Found{} : script.front();
    }
    void Script(std::deque<Found> answers)
    {
        std::lock_guard guard(lock);
        script = std::move(answers);
    }
    std::atomic<int> polls{0};

private:
    std::mutex lock;
    std::deque<Found> script;
};

// Records every map it is told, and keeps the last as the real listener does.
class RecordingListener : public AppIntegrationsProcessMonitorListener {
public:
    void OnProcessUpdated(const AppIntegrationWindowMap& windows) override
    {
        {
            // The map is recorded before the base class stores it. A test that has waited on
            // Told() therefore stops the monitor, and with it the polling thread, before it relies
            // on WindowIdForIntegration.
            std::lock_guard guard(lock);
            told.push_back(windows);
        }
        AppIntegrationsProcessMonitorListener::OnProcessUpdated(windows);
    }
    // Returns a copy made under the lock, so a test can compare it while the monitor goes on
    // adding.
    std::vector<AppIntegrationWindowMap> Told()
    {
        std::lock_guard guard(lock);
        return told;
    }
    // Unsubscribe identifies a listener by its address as a number, not by the shared pointer
    // given to Subscribe.
    std::uint64_t Key() const { return reinterpret_cast<std::uintptr_t>(this); }

private:
    std::mutex lock;
    std::vector<AppIntegrationWindowMap> told;
};

TEST(AppIntegrationsMonitor, ThreadRunsOnlyWhileEnabledWithAListener)
{
    ScriptedMonitor monitor;
    auto listener = std::make_shared<RecordingListener>();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool polling;
    };
    // The steps build on each other: each begins in the state the previous one left. Enabling and
    // subscribing are needed together, in either order, and taking away one of them stops the
    // polling.
    const std::vector<Step> steps = {
        {"enabled, no listener", [&] { monitor.EnableMonitoring(); }, false},
        {"first listener", [&] { EXPECT_TRUE(monitor.Subscribe(listener)); }, true},
        {"disabled", [&] { monitor.DisableMonitoring(); }, false},
        {"enabled again", [&] { monitor.EnableMonitoring(); }, true},
        {"last listener leaves", [&] { EXPECT_TRUE(monitor.Unsubscribe(listener->Key())); }, false},
        {"unknown key", [&] { EXPECT_FALSE(monitor.Unsubscribe(42)); }, false},
        {"back", [&] { EXPECT_TRUE(monitor.Subscribe(listener)); }, true},
    };
    for (const Step& step : steps) {
        step.act();
        const int before = monitor.polls;
        if (step.polling) {
            // Asks for at least three more passes, so a pass already under way when the count was
            // read can't satisfy it.
            EXPECT_TRUE(WaitFor([&] { return monitor.polls > before + 2; })) << step.name;
        } else {
            // Stopping joined the thread: nothing polls any more.
            EXPECT_EQ(monitor.polls, before) << step.name;
        }
    }
}

TEST(AppIntegrationsMonitor, ListenersHearOnlyChangesAndAChangedWindowAsAbsenceFirst)
{
    ScriptedMonitor monitor;
    auto listener = std::make_shared<RecordingListener>();
    // The first empty answer equals the starting state and tells nothing, and repeated answers are
    // silent too. Going from window 11 to 12 is told as an empty map and then the new one, while
    // Resolve joining is told directly because Flame's window stays the same.
    monitor.Script({{}, {{Flame, 11}}, {{Flame, 11}}, {{Flame, 12}}, {{Flame, 12}}, {{Flame, 12}, {Resolve, 5}}, {}});
    monitor.EnableMonitoring();
    // The first listener while enabled is not told at once: the first pass compares against nothing.
    ASSERT_TRUE(monitor.Subscribe(listener));
    EXPECT_TRUE(listener->Told().empty());
    const std::vector<AppIntegrationWindowMap> expected = {
        {{Flame, 11}}, {}, {{Flame, 12}}, {{Resolve, 5}, {Flame, 12}}, {}};
    ASSERT_TRUE(WaitFor([&] { return listener->Told().size() >= expected.size(); }));
    // Stopping first keeps the recorded list from growing during the comparison.
    monitor.DisableMonitoring();
    EXPECT_EQ(listener->Told(), expected);
    // The last map told was empty, and -1 stands for no window.
    EXPECT_EQ(listener->WindowIdForIntegration(Flame), -1);
}

TEST(AppIntegrationsMonitor, SubscribersWhileRunningAreToldTheMapAtOnceAndOnlyOnce)
{
    ScriptedMonitor monitor;
    auto first = std::make_shared<RecordingListener>();
    auto second = std::make_shared<RecordingListener>();
    // The single answer repeats on each pass. Its number is wider than 32 bits: the map keeps it
    // whole, and the cut to 7 happens when a window is asked for by type.
    monitor.Script({{{Resolve, 0x1'0000'0007}}});
    monitor.EnableMonitoring();
    monitor.Subscribe(first);
    ASSERT_TRUE(WaitFor([&] { return !first->Told().empty(); }));
    EXPECT_TRUE(monitor.Subscribe(second));
    // Checked without waiting, because the map is delivered inside Subscribe. Subscribing the same
    // listener again returns false and delivers nothing.
    EXPECT_EQ(second->Told(), (std::vector<AppIntegrationWindowMap>{{{Resolve, 0x1'0000'0007}}}));
    EXPECT_FALSE(monitor.Subscribe(second));
    EXPECT_EQ(second->Told().size(), 1u);
    // The GUI gets the low 32 bits of the number.
    EXPECT_EQ(second->WindowIdForIntegration(Resolve), 7);
    // After a stop the listeners keep their map; enabling again announces what is still there.
    monitor.DisableMonitoring();
    EXPECT_EQ(first->WindowIdForIntegration(Resolve), 7);
    // Stopping drops what the monitor compares against, so the unchanged window counts as new
    // after enabling. The count is taken before that, or the announcement could be missed.
    const size_t before = first->Told().size();
    monitor.EnableMonitoring();
    ASSERT_TRUE(WaitFor([&] { return first->Told().size() > before; }));
    EXPECT_EQ(first->Told().back(), (AppIntegrationWindowMap{{Resolve, 0x1'0000'0007}}));
}

TEST(AppIntegrationsMonitor, TheInstanceIsMadeOnceUntilDestroyed)
{
    AppIntegrationsProcessMonitor* first = AppIntegrationsProcessMonitor::GetInstance();
    EXPECT_EQ(AppIntegrationsProcessMonitor::GetInstance(), first);
    AppIntegrationsProcessMonitor::DestroyInstance();
    // Destroying twice shows that the call is harmless when there is no instance.
    AppIntegrationsProcessMonitor::DestroyInstance();
    // Checks for non-null and not for a different address, as the allocator may hand out the old
    // one again.
    EXPECT_NE(AppIntegrationsProcessMonitor::GetInstance(), nullptr);
    AppIntegrationsProcessMonitor::DestroyInstance();
}

TEST(AppIntegrationsMonitorX11, FindsTheApplicationsByClassOrProcessAndFollowsThem)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "needs X11";
    const QString program = QStringLiteral(HALVOREN_X11_WINDOW_PROCESS);
    // A process named flame with no WM_CLASS: found through _NET_WM_PID.
    QTemporaryDir dir;
    // The link gives the same helper program the process name flame. The directory is declared
    // before the windows, so it is removed after their processes have been dealt with.
    const QString flame = dir.filePath(QStringLiteral("flame"));
    ASSERT_TRUE(QFile::link(program, flame));
    // The areas are 20000 and 120000, and the untitled window has 300000. The untitled one would
    // win by size, so finding flameLarge shows that the title rule holds on real windows too.
    OtherProcessWindow flameSmall(flame, {"10", "10", "200", "100", "title=Batch", "pid"});
    OtherProcessWindow flameLarge(flame, {"10", "150", "400", "300", "title=Timeline", "pid"});
    OtherProcessWindow flameUntitled(flame, {"500", "10", "600", "500", "pid"});
    OtherProcessWindow resolve(program, {"300", "10", "320", "240", "class=DaVinci Resolve", "title=Edit"});
    OtherProcessWindow other(program, {"600", "300", "640", "480", "class=Editor", "title=Other"});
    ASSERT_TRUE(flameSmall.Id() && flameLarge.Id() && flameUntitled.Id() && resolve.Id() && other.Id());

    auto* monitor = AppIntegrationsProcessMonitor::GetInstance();
    auto listener = std::make_shared<RecordingListener>();
    monitor->EnableMonitoring();
    monitor->Subscribe(listener);
    // Waits for both at once, since the windows may show up in different passes.
    ASSERT_TRUE(WaitFor([&] {
        return listener->WindowIdForIntegration(Flame) == static_cast<int>(flameLarge.Id()) &&
               listener->WindowIdForIntegration(Resolve) == static_cast<int>(resolve.Id());
    }));
    // Resolve quits: it goes from the map at the next pass.
    resolve.End();
    // Ending the process must clear Resolve's entry, while Flame keeps the window it had.
    EXPECT_TRUE(WaitFor([&] { return listener->WindowIdForIntegration(Resolve) == -1; }));
    EXPECT_EQ(listener->WindowIdForIntegration(Flame), static_cast<int>(flameLarge.Id()));
    monitor->Unsubscribe(listener->Key());
    AppIntegrationsProcessMonitor::DestroyInstance();
}

} // namespace
