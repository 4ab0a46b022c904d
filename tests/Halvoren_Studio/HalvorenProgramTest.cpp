// The program Halvoren as a user starts it, under Xvfb on lavapipe: its main window opens on the screen
// its state calls for, with the QML composited over the video layer.
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "ProgramUnderTest.h"
#include "platform/DataLocation.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"

using Halvoren::Test::WaitFor;

namespace {

using namespace Halvoren::Test;

struct ProgramCase {
    const char* name;
    QStringList arguments;
    const char* screen;
};

class HalvorenProgram : public testing::TestWithParam<ProgramCase> {};

TEST_P(HalvorenProgram, OpensTheMainWindowOnItsFirstScreen)
{
    // Nothing leaves the machine: the service is a closed loopback port.
    Halvoren::Configuration::SetPropertyString("HostServer", "127.0.0.1");
    Halvoren::Configuration::SetPropertyString("HostPort", "9");
    QDir(ProgramLogFolder()).removeRecursively();
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(HALVOREN_PROGRAM), GetParam().arguments);
    ASSERT_TRUE(program.waitForStarted());
    const QString expected = QStringLiteral("Screen: ") + QString::fromLatin1(GetParam().screen);
    EXPECT_TRUE(WaitFor([&] { return ProgramLog().contains(expected); }, 60000)) << ProgramLog().toStdString();
    quint64 window = 0;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindow(QStringLiteral("Halvoren Studio"))) != 0; }));
    // Frames keep coming once the scene is ready; read what reached the screen.
    QImage image;
    EXPECT_TRUE(WaitFor([&] {
        image = Halvoren::Test::ReadWindowImage(window, QRect(0, 0, 64, 64));
        return !image.isNull() && QColor(image.pixel(8, 8)).red() == 0x0f;
    }, 30000));
    const QColor corner = image.isNull() ? QColor() : QColor(image.pixel(8, 8));
    EXPECT_NEAR(corner.red(), 0x0f, 2);
    EXPECT_NEAR(corner.blue(), 0x0f, 2);
    // Closed as a window manager closes a window: the program ends cleanly.
    const bool finished = CloseProgram(program, QStringLiteral("Halvoren Studio"));
    EXPECT_TRUE(finished);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    if (program.state() != QProcess::NotRunning)
        program.kill();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, HalvorenProgram,
    testing::Values(ProgramCase{"signedOut", {}, "sign-in"},
                    ProgramCase{"roomLink", {QStringLiteral("halvoren://env/rooms/66666666-7777-4888-9999-aaaaaaaaaaaa")}, "room access"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
