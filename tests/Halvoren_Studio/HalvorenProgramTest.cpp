// The program Halvoren as a user starts it, under Xvfb on lavapipe: its main window opens on the screen
// its state calls for, with the QML composited over the video layer, top-level or inside a window of
// the shell's that it is given.
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramUnderTest.h"
#include "platform/DataLocation.h"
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
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        // Nothing leaves the machine: the service is a closed loopback port.
        Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Halvoren::Configuration::SetPropertyString("HostPort", "9");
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

    // The window's top-left corner as the X server shows it, once it is the background.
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
    quint64 window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(QStringLiteral("Halvoren Studio"))) != 0; }));
    const QColor corner = run.Corner(window);
    EXPECT_NEAR(corner.red(), kBackground, 2);
    EXPECT_NEAR(corner.blue(), kBackground, 2);
    // Closed as a window manager closes a window: the program ends cleanly.
    EXPECT_TRUE(CloseProgram(run.program, QStringLiteral("Halvoren Studio"))) << ProgramLog().toStdString();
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
        EXPECT_TRUE(CloseProgram(run.program, QStringLiteral("Halvoren Studio"))) << ProgramLog().toStdString();
    }
}

// The windows directly inside a window.
std::vector<quint64> ChildWindows(XWindowClient& x, xcb_window_t parent)
{
    std::vector<quint64> children;
    auto* tree = xcb_query_tree_reply(x.Connection(), xcb_query_tree(x.Connection(), parent), nullptr);
    if (tree) {
        const xcb_window_t* list = xcb_query_tree_children(tree);
        children.assign(list, list + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return children;
}

// A shell that gives the program its own window: the main window fills it and is no window of its own
// on the desktop.
TEST(HalvorenProgramEmbedded, FillsTheWindowItIsGiven)
{
    XWindowClient x;
    // A colour the main window never shows, so that a corner left uncovered is seen.
    const xcb_window_t shell = x.Window(100, 80, 1000, 640, 0xc04080);
    ASSERT_TRUE(WaitFor([&] { return x.PlaceOnScreen(shell).width == 1000; }));
    ProgramRun run({QStringLiteral("--parent=%1").arg(shell)});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.Logged(QStringLiteral("Screen: sign-in")));
    ASSERT_TRUE(run.Logged(QStringLiteral("First frame presented")));
    std::vector<quint64> children;
    ASSERT_TRUE(WaitFor([&] { return (children = ChildWindows(x, shell)).size() == 1; }));
    const quint64 embedded = children.front();
    const XWindowClient::Rectangle shellPlace = x.PlaceOnScreen(shell);
    EXPECT_EQ(x.PlaceOnScreen(xcb_window_t(embedded)), shellPlace);
    EXPECT_EQ(FindWindow(QStringLiteral("Halvoren Studio")), 0u);
    // The composite reaches the screen inside the shell's window, at both ends of it.
    EXPECT_NEAR(run.Corner(embedded).red(), kBackground, 2);
    const QImage farCorner = ReadWindowImage(shell, QRect(shellPlace.width - 16, shellPlace.height - 16, 16, 16));
    ASSERT_FALSE(farCorner.isNull());
    EXPECT_NEAR(QColor(farCorner.pixel(8, 8)).red(), kBackground, 2);
    // The shell closes it as a window manager would close a window of its own.
    EXPECT_TRUE(CloseProgram(run.program, [&] { return embedded; }));
    EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.program.exitCode(), 0);
}

} // namespace
