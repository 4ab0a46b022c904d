// The program Halvoren as a user starts it, under Xvfb on lavapipe: its main window opens on the screen
// its state calls for, with the GUI's window inside it below the menu (the QML composited over the
// video layer), following its size and holding the keyboard, and links opened on the desktop reach the
// program that runs.
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QProcess>
#include <gtest/gtest.h>

#include "HVQtBridge.h"
#include "MainWindowTitle.h"
#include "ProgramUnderTest.h"
#include "ShellCallbacks.h"
#include "platform/DataLocation.h"
#include "backend/DevelopmentTrust.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/WindowImage.h"

using Halvoren::Test::WaitFor;

namespace {

using namespace Halvoren::Test;

// Start-up on the software renderer beside other work can take long; these only bound a wait for a
// line the program writes as it gets there, so a slow start still passes and a stuck one fails.
constexpr int kStartUpMs = 180000;

// The main window's background where no screen draws over it: the QML composite has reached the X server.
constexpr int kBackground = 0x0f;

class ProgramRun {
public:
    explicit ProgramRun(const QStringList& arguments,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                        const std::string& updateFeed = "http://127.0.0.1:9/", const std::string& servicePort = "9")
    {
        // Nothing leaves the machine: the service is a closed loopback port, and so is the update
        // feed the launch asks unless the test serves one.
        Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Halvoren::Configuration::SetPropertyString("HostPort", servicePort);
        Halvoren::Configuration::SetPropertyString("UpdateURLRoot", updateFeed);
        QDir(ProgramLogFolder()).removeRecursively();
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(HALVOREN_PROGRAM), arguments);
        started = program.waitForStarted();
    }
    ~ProgramRun()
    {
        if (program.state() != QProcess::NotRunning)
            program.kill();
        program.waitForFinished();
    }

    // Waits until the program logged the line, or ended, or the start-up bound passed.
    bool Logged(const QString& line)
    {
        const bool found = WaitFor([&] { return ProgramLog().contains(line) || program.state() == QProcess::NotRunning; },
                                   kStartUpMs)
            && ProgramLog().contains(line);
        if (!found)
            ADD_FAILURE() << "never logged \"" << line.toStdString() << "\"\n" << ProgramLog().toStdString();
        return found;
    }

    // The GUI window's top-left corner as the X server shows it, once it is the background.
    QColor Corner(quint64 window)
    {
        QImage image;
        WaitFor([&] {
            image = ReadWindowImage(window, QRect(0, 0, 16, 16));
            return !image.isNull() && QColor(image.pixel(8, 8)).red() == kBackground;
        });
        return image.isNull() ? QColor() : QColor(image.pixel(8, 8));
    }

    QProcess program;
    bool started = false;
};

struct ProgramCase {
    const char* name;
    QStringList arguments;
    const char* screen;
};

class HalvorenProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(HalvorenProgram, OpensTheMainWindowOnItsFirstScreen)
{
    ProgramRun run(GetParam().arguments);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.Logged(QStringLiteral("Screen: ") + QString::fromLatin1(GetParam().screen)));
    ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
    quint64 window = 0, gui = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(MainWindowTitle())) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return (gui = GuiWindowIn(window)) != 0; }));
    const QColor corner = run.Corner(gui);
    EXPECT_NEAR(corner.red(), kBackground, 2);
    EXPECT_NEAR(corner.blue(), kBackground, 2);
    // Closed as a window manager closes a window: the program ends cleanly.
    EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HalvorenProgram,
    testing::Values(ProgramCase{"signedOut", {}, "sign-in"},
                    ProgramCase{"roomLink", {QStringLiteral("https://127.0.0.1/rooms/66666666-7777-4888-9999-aaaaaaaaaaaa")}, "room access"}),
    [](const auto& info) { return std::string(info.param.name); });

// A developer asks for a more detailed log file through the environment; without it the file keeps
// to information and above.
TEST(HalvorenProgramLog, TakesDebugLinesOnlyWhenTheEnvironmentAsks)
{
    const struct {
        const char* level;
        bool debugLines;
    } cases[] = {{nullptr, false}, {"debug", true}, {"DEBUG", true}, {"nonsense", false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.level ? each.level : "(unset)");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("HALVOREN_LOG_LEVEL"));
        if (each.level)
            environment.insert(QStringLiteral("HALVOREN_LOG_LEVEL"), QString::fromLatin1(each.level));
        ProgramRun run({}, environment);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
        EXPECT_EQ(ProgramLog().contains(QStringLiteral("DEBUG  :")), each.debugLines);
        EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    }
}

xcb_window_t InputFocus(XWindowClient& x)
{
    auto* reply = xcb_get_input_focus_reply(x.Connection(), xcb_get_input_focus(x.Connection()), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    std::free(reply);
    return focus;
}

void SaveScreen(XWindowClient& x, const QString& name)
{
    const XWindowClient::Rectangle root = x.PlaceOnScreen(x.Root());
    const QImage screen = ReadWindowImage(x.Root(), QRect(0, 0, root.width, root.height));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// The GUI's window fills the main window below the menu, follows it when it is resized and has the
// keyboard; the menu opens over it.
TEST(HalvorenProgramShell, TheGuiFillsTheWindowBelowTheMenuFollowsItsSizeAndHasTheKeyboard)
{
    XWindowClient x;
    ProgramRun run({});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
    quint64 window = 0, gui = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(MainWindowTitle())) != 0; }));
    ASSERT_TRUE(WaitFor([&] { return (gui = GuiWindowIn(window)) != 0; }));
    auto fills = [&] {
        const QRect shell = WindowOnScreen(window), inside = WindowOnScreen(gui);
        // The menu takes a strip at the top; the GUI the rest.
        return inside.left() == shell.left() && inside.width() == shell.width() && inside.bottom() == shell.bottom() &&
               inside.top() > shell.top() && inside.top() < shell.top() + 60;
    };
    EXPECT_TRUE(WaitFor(fills)) << WindowOnScreen(gui).width() << "x" << WindowOnScreen(gui).height();
    EXPECT_TRUE(WaitFor([&] { return InputFocus(x) == gui; })) << InputFocus(x) << " " << gui;
    EXPECT_NEAR(run.Corner(gui).red(), kBackground, 2);
    SaveScreen(x, QStringLiteral("shell-main-window"));
    // Smaller, as a user drags the window's corner: the GUI follows.
    const uint32_t size[] = {1100, 640};
    EXPECT_TRUE(WaitFor([&] {
        if (WindowOnScreen(window).width() != 1100) {
            xcb_configure_window(x.Connection(), xcb_window_t(window), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_flush(x.Connection());
        }
        return WindowOnScreen(window).width() == 1100 && fills();
    })) << WindowOnScreen(window).width() << " " << WindowOnScreen(gui).width();
    // The application menu, opened from its title at the top left.
    const QRect shell = WindowOnScreen(window);
    const int menuBar = WindowOnScreen(gui).top() - shell.top();
    ClickOnScreen(shell.topLeft() + QPoint(40, menuBar / 2));
    QThread::msleep(800);
    SaveScreen(x, QStringLiteral("shell-menu-open"));
    ClickOnScreen(shell.topLeft() + QPoint(40, menuBar / 2));
    EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);
}

// Links opened on the desktop: xdg-open starts a second program with the link, which hands it to the
// running one and ends; text that is no link gets the alert.
TEST(HalvorenProgramLinks, ALinkOpenedOnTheDesktopReachesTheRunningProgram)
{
    XWindowClient x;
    QProcess registering;
    registering.start(QStringLiteral(HALVOREN_SOURCE_DIR "/scripts/register-links.sh"), {QStringLiteral(HALVOREN_PROGRAM)});
    ASSERT_TRUE(registering.waitForFinished(20000));
    ASSERT_EQ(registering.exitCode(), 0) << registering.readAllStandardError().toStdString();
    ProgramRun run({});
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
    quint64 window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(MainWindowTitle())) != 0; }));

    QProcess open;
    open.setProcessChannelMode(QProcess::ForwardedChannels);
    open.start(QStringLiteral("xdg-open"), {QStringLiteral("halvoren://env/rooms/66666666-7777-4888-9999-aaaaaaaaaaaa")});
    // xdg-open waits for the program it started: the second one has ended when it does.
    ASSERT_TRUE(open.waitForFinished(60000));
    EXPECT_EQ(open.exitCode(), 0);
    EXPECT_TRUE(run.Logged(QStringLiteral("The link went to the program already running")));
    EXPECT_TRUE(run.Logged(QStringLiteral("Link handed to the GUI")));

    // Text that is no link, as another program might hand it over.
    QProcess second;
    second.start(QStringLiteral(HALVOREN_PROGRAM), {QStringLiteral("not a link")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    quint64 alert = 0;
    ASSERT_TRUE(WaitFor([&] { return (alert = FindWindow(QStringLiteral("Failed to handle a link"))) != 0; }));
    QThread::msleep(500);
    SaveScreen(x, QStringLiteral("shell-link-alert"));
    CloseWindow(alert);
    EXPECT_TRUE(WaitFor([&] { return FindWindow(QStringLiteral("Failed to handle a link")) == 0; }));
    EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    EXPECT_EQ(run.program.exitCode(), 0);
}

// A newer release on the feed at start: the program offers it in a window of its own beside the main
// window, which keeps the GUI.
TEST(HalvorenProgramUpdate, ANewerReleaseIsOfferedAtStartInAWindowOfItsOwn)
{
    XWindowClient x;
    Halvoren::Test::FakeService feed;
    feed.On("GET", "/desktop/desktop-current-version.txt",
            [](const auto&) { return std::optional(Halvoren::Test::FakeResponse{200, "9.1.0\n", {}}); });
    feed.On("GET", "/desktop/desktop-release-notes-9.1.0.json", [](const auto&) {
        return std::optional(Halvoren::Test::FakeResponse{200, R"({"features":["Rooms open faster"],"bugfixes":["Links"]})", {}});
    });
    Halvoren::Configuration::SetPropertyString(Halvoren::Backend::DevelopmentCertificateAuthorityConfigKey,
                                               Halvoren::Test::GetTestCertificates().caPath.toStdString());
    ProgramRun run({}, QProcessEnvironment::systemEnvironment(), feed.BaseUrl() + "/desktop/");
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.Logged(QStringLiteral("Update screen for 9.1.0 (optional)")));
    quint64 update = 0, window = 0;
    ASSERT_TRUE(WaitFor([&] { return (update = FindWindow(QStringLiteral("Halvoren Studio update"))) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return WindowOnScreen(update).size() == QSize(500, 600); })) << WindowOnScreen(update).width();
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(MainWindowTitle())) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return feed.RequestsTo("/desktop/desktop-release-notes-9.1.0.json").size() == 1; }));
    ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
    QThread::msleep(800);
    SaveScreen(x, QStringLiteral("update-window-at-start"));
    EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    EXPECT_EQ(run.program.exitCode(), 0);
    Halvoren::Configuration::SetPropertyString(Halvoren::Backend::DevelopmentCertificateAuthorityConfigKey, "");
}

// The service refuses this version ("Invalid user agent"): the upgrade screen takes the GUI's place in
// the main window; the GUI's window leaves it and the program still ends cleanly when closed.
TEST(HalvorenProgramUpdate, AnUpgradeTheServiceRequiresTakesTheGuisPlace)
{
    XWindowClient x;
    Halvoren::Test::FakeService service;
    service.On("GET", "/desktop/desktop-current-version.txt",
               [](const auto&) { return std::optional(Halvoren::Test::FakeResponse{200, "9.1.0", {}}); });
    service.SetFallback([](const auto&) {
        return std::optional(Halvoren::Test::FakeResponse::Errors(QJsonArray{QJsonObject{{"message", "Invalid user agent"}}}, 401));
    });
    Halvoren::Configuration::SetPropertyString(Halvoren::Backend::DevelopmentCertificateAuthorityConfigKey,
                                               Halvoren::Test::GetTestCertificates().caPath.toStdString());
    // Signed in as an earlier run left it: the service sees the session's requests and refuses them.
    HVQtBridge bridge;
    ShellCallbacks keyring(bridge);
    // Whatever the outcome, the later cases start signed out and trust nothing of this one.
    struct Cleanup {
        ShellCallbacks& keyring;
        ~Cleanup()
        {
            keyring.ClearCredentials();
            Halvoren::Configuration::SetPropertyString(Halvoren::Backend::DevelopmentCertificateAuthorityConfigKey, "");
        }
    } cleanup{keyring};
    ASSERT_TRUE(keyring.StoreCredentials("id-noor", "access-token-of-noor", QDateTime::currentSecsSinceEpoch() + 3600, "refresh-noor"));
    ProgramRun run({QStringLiteral("enable-testing"), QStringLiteral("https://127.0.0.1/rooms/66666666-7777-4888-9999-aaaaaaaaaaaa")},
                   QProcessEnvironment::systemEnvironment(), service.BaseUrl() + "/desktop/", service.PortText());
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.Logged(QStringLiteral("Update screen for 9.1.0 (required)")));
    quint64 window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(MainWindowTitle())) != 0; }));
    EXPECT_TRUE(WaitFor([&] { return GuiWindowIn(window) == 0; })) << "the GUI's window stays in the main window";
    // The service refuses the notes too: the error toast over the upgrade screen says so, drawn in
    // the middle of the window's bottom (the window's ground beside it).
    EXPECT_TRUE(run.Logged(QStringLiteral("Failed to fetch the release notes of 9.1.0")));
    EXPECT_TRUE(WaitFor([&] {
        const QRect shell = WindowOnScreen(window);
        // A toast is 48 high and ends 24 above the view's bottom.
        const int y = shell.height() - 24 - 24;
        const QImage strip = ReadWindowImage(x.Root(), QRect(shell.left(), shell.top() + y, shell.width(), 1));
        return !strip.isNull() && strip.pixel(shell.width() / 2, 0) != strip.pixel(5, 0);
    })) << "no toast drawn";
    QThread::msleep(400);
    SaveScreen(x, QStringLiteral("update-forced-real-program"));
    EXPECT_EQ(ProgramLog().count(QStringLiteral("The service asks for an update")), 1);
    EXPECT_TRUE(CloseProgram(run.program, MainWindowTitle())) << ProgramLog().toStdString();
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);
}

} // namespace
