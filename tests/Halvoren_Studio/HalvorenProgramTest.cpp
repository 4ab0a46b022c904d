// The program Halvoren as a user starts it, under Xvfb on lavapipe: its main window opens on the screen
// its state calls for, with the QML composited over the video layer.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <cstring>
#include <gtest/gtest.h>

#include "NativeWindowUtils.h"
#include "config/Configuration.h"
#include "platform/DataLocation.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"

using Halvoren::Test::WaitFor;

namespace {

// The program's log lines (it shares this test's home, so its data folder).
QString ProgramLog()
{
    QString text;
    const QDir logs(QString::fromStdString(Halvoren::Configuration::GetFileLocation()) + QStringLiteral("/Logs"));
    for (const QFileInfo& file : logs.entryInfoList(QDir::Files)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

quint64 FindWindow(const QString& title)
{
    for (quint64 window : NativeWindowUtils::GetWindowList())
        if (NativeWindowUtils::GetWindowTitle(window) == title)
            return window;
    return 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

void CloseWindow(quint64 window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    xcb_disconnect(c);
}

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
    QDir(QString::fromStdString(Halvoren::Configuration::GetFileLocation()) + QStringLiteral("/Logs")).removeRecursively();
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
    // Closed as a window manager closes a window: the program ends cleanly. A close that comes while the
    // first screen is still being set up can go unanswered; a window manager's user closes again.
    bool finished = false;
    for (int attempt = 0; attempt < 6 && !finished; ++attempt) {
        if (quint64 shown = FindWindow(QStringLiteral("Halvoren Studio")))
            CloseWindow(shown);
        finished = program.waitForFinished(5000);
    }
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
