#pragma once

// The run command's pieces as it starts them, for a test or benchmark running inside a network
// namespace of its own with a veth pair (tests/support/netns-run.sh, HALVOREN_NETNS_VETH=1) and an X
// server: the devservice program with its Janus on the namespace's veth address, and Halvoren
// instances, each in a profile of its own signed in as a new guest (tools/devservice/guest-profile.sh).
// Paths come from the build: HALVOREN_PROGRAM, HALVOREN_DEVSERVICE, HALVOREN_BUILD_DIR, HALVOREN_SOURCE_DIR.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

#include "DevServiceStore.h"
#include "Halvoren_Studio/MainWindowTitle.h"
#include "Halvoren_Studio/ProgramUnderTest.h"
#include "NativeWindowUtils.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {

// On the service in use: a link to another host would first ask to switch servers.
inline const QString kDemoRoomLink = QStringLiteral("https://127.0.0.1/rooms/") + DevService::Store::kDemoRoomHash;
inline const QString kWindowTitle = MainWindowTitle();
// The address of netns-run.sh's veth end that Janus gathers on.
inline const QString kMediaAddress = QStringLiteral("10.213.0.1");

// halvoren-devservice on a data folder; it starts its Janus and stops it when it ends.
class DevServiceProgram {
public:
    explicit DevServiceProgram(QString dataFolder) : data(std::move(dataFolder)) {}
    ~DevServiceProgram() { Stop(); }

    // True once the service listens (its port file is written). Started again with its ports as the run
    // command starts it again: the ports of the one before (KeptPorts); options go to the program.
    bool Start(const QStringList& options = {})
    {
        QFile::remove(data + QStringLiteral("/port"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(HALVOREN_DEVSERVICE),
                      QStringList{QStringLiteral("--data"), data, QStringLiteral("--janus"), kMediaAddress} + options);
        if (!process.waitForStarted())
            return false;
        return WaitFor([&] { return process.state() != QProcess::Running || !Port().isEmpty(); }, 60000)
               && !Port().isEmpty();
    }
    // As the run command stops it: SIGTERM, then the wait for its end.
    bool Stop()
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        process.terminate();
        const bool ended = process.waitForFinished(30000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    QString Port() const
    {
        QFile file(data + QStringLiteral("/port"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    // The options that start a service on this one's ports (its API's and its Janus's).
    QStringList KeptPorts() const
    {
        return {QStringLiteral("--port"), Port(), QStringLiteral("--janus-port"), SignalingUrl().section(QLatin1Char(':'), -1)};
    }
    QString Authority() const { return data + QStringLiteral("/tls/ca.pem"); }
    // The address of its Janus, as every room's connection info names it.
    QString SignalingUrl() const
    {
        QFile file(data + QStringLiteral("/signaling-url"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }
    // The demo room's ID, which the service made at random on its first start.
    QString DemoRoomId() const
    {
        for (const auto& room : DevService::Store((data + QStringLiteral("/devservice.sqlite")).toStdString()).Rooms())
            if (room.hash == DevService::Store::kDemoRoomHash)
                return QString::fromStdString(room.id);
        return {};
    }

private:
    QString data;
    QProcess process;
};

// One Halvoren started as the run command starts it, with the demo room's link, in a profile of its
// own whose home lies in a temporary folder of this instance (so its log can be read).
class GuestInstance {
public:
    // Without a microphone the profile's sound server is one that does not answer: the program finds
    // no audio input at all, as on a machine without one.
    enum class Microphone { Default, None };

    GuestInstance(const DevServiceProgram& service, const QString& name, Microphone microphone = Microphone::Default)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        // The test's microphones hear everything played into the sound server's one sink, so the
        // guests play nothing there: each hears only what the test plays.
        environment.insert(QStringLiteral("HALVOREN_GUEST_SPEAKER"), QStringLiteral("None"));
        if (microphone == Microphone::None)
            environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + folder.path() + QStringLiteral("/no-sound-server"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        // A process group of its own, so that the profile's session bus and keyring go with it.
        process.setChildProcessModifier([] { setsid(); });
        process.start(QStringLiteral(HALVOREN_SOURCE_DIR "/tools/devservice/guest-profile.sh"),
                      {QStringLiteral(HALVOREN_BUILD_DIR), service.Port(), service.Authority(), name,
                       QStringLiteral(HALVOREN_PROGRAM), kDemoRoomLink});
        started = process.waitForStarted();
        group = pid_t(process.processId());
    }
    ~GuestInstance()
    {
        // The process is the profile's session; Halvoren within it ends when its window closes.
        if (process.state() != QProcess::NotRunning && window) {
            CloseWindow(window);
            process.waitForFinished(15000);
        }
        // What is left of the group (the session's bus and keyring when the session itself was killed).
        if (group > 1) {
            ::kill(-group, SIGTERM);
            if (!process.waitForFinished(10000))
                ::kill(-group, SIGKILL);
        }
        process.waitForFinished();
    }
    bool Started() const { return started; }
    bool Running() const { return process.state() == QProcess::Running; }

    // The program's log so far; read again at most every tenth of a second while a wait polls it.
    const QString& Log()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastRead < std::chrono::milliseconds(100))
            return logText;
        lastRead = now;
        logText.clear();
        for (const QFileInfo& home : QDir(folder.path()).entryInfoList({QStringLiteral("halvoren-keyring-*")}, QDir::Dirs))
            for (const QFileInfo& file : QDir(home.filePath() + QStringLiteral("/.halvoren/Logs")).entryInfoList(QDir::Files)) {
                QFile log(file.filePath());
                if (log.open(QIODevice::ReadOnly))
                    logText += QString::fromUtf8(log.readAll());
            }
        return logText;
    }
    int CountInLog(const QString& line) { return int(Log().count(line)); }

    // The profile's home (the session's HOME; its XDG_RUNTIME_DIR is run/ in it), once the session made it.
    QString Home() const
    {
        const QFileInfoList homes = QDir(folder.path()).entryInfoList({QStringLiteral("halvoren-keyring-*")}, QDir::Dirs);
        return homes.isEmpty() ? QString() : homes.front().filePath();
    }

    // The main window: the one of that title (the build's version's unless given) that this instance's
    // session shows. It is given the size the tests lay their windows out for: the GUI 1280 wide, about
    // 720 high below the menu.
    quint64 FindWindow(const QString& title = kWindowTitle)
    {
        if (!window) {
            window = FindSessionWindow(title, group);
            if (window) {
                xcb_connection_t* c = xcb_connect(nullptr, nullptr);
                const uint32_t size[] = {1280, 745};
                xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                xcb_disconnect(c);
                WaitFor([&] { return WindowOnScreen(window).width() == 1280; });
                // The menu bar's height follows its font: the window grows or shrinks by what the GUI
                // below it lacks of 720 or has beyond.
                const auto guiHeight = [&] { const quint64 gui = GuiWindowIn(window); return gui ? WindowOnScreen(gui).height() : 0; };
                WaitFor([&] { return guiHeight() > 700 && guiHeight() < 745; });
                if (const int height = guiHeight(); height > 0 && height != 720) {
                    const uint32_t corrected[] = {1280, uint32_t(745 + 720 - height)};
                    c = xcb_connect(nullptr, nullptr);
                    xcb_configure_window(c, xcb_window_t(window), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, corrected);
                    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                    xcb_disconnect(c);
                    WaitFor([&] { return guiHeight() == 720; });
                }
            }
        }
        return window;
    }
    quint64 Window() const { return window; }
    // The GUI's window inside it: what the pictures and clicks are about.
    quint64 Content()
    {
        if (!content && window)
            WaitFor([&] { return (content = GuiWindowIn(window)) != 0; });
        return content;
    }
    // Closes the window as a user does and waits for the program and its profile to end; a close
    // that comes while the window is busy can go unanswered, and a user closes again.
    bool Close()
    {
        for (int attempt = 0; attempt < 6 && process.state() != QProcess::NotRunning; ++attempt) {
            CloseWindow(window);
            process.waitForFinished(10000);
        }
        return process.state() == QProcess::NotRunning;
    }
    QProcess& Process() { return process; }

private:
    QTemporaryDir folder;
    QProcess process;
    bool started = false;
    pid_t group = 0;
    quint64 window = 0;
    quint64 content = 0;
    QString logText;
    std::chrono::steady_clock::time_point lastRead;
};

// Presents a second of an instance's main window between two times, from the "Window presents" lines
// its log has at debug level (HALVOREN_LOG_LEVEL=debug): the count the window keeps, written every two
// seconds while it changes. Zero with fewer than two lines in the span. With counted "scene renders",
// how many of them rendered the QML scene again.
inline double LoggedPresentRate(const QString& log, const QDateTime& from, const QDateTime& to,
                                const QString& counted = QStringLiteral("presents"))
{
    const QRegularExpression line(QStringLiteral(R"(^(\S{23})\S*\s.*Window %1 \(Halvoren Studio\): (\d+)$)").arg(counted),
                                  QRegularExpression::MultilineOption);
    std::vector<std::pair<QDateTime, double>> samples;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto match = it.next();
        // The file's stamps are local time to the microsecond; read to the millisecond.
        const QDateTime at = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
        if (at.isValid() && at >= from && at <= to)
            samples.emplace_back(at, match.captured(2).toDouble());
    }
    if (samples.size() < 2)
        return 0;
    const double seconds = double(samples.front().first.msecsTo(samples.back().first)) / 1000.0;
    return seconds > 0 ? (samples.back().second - samples.front().second) / seconds : 0;
}

} // namespace Halvoren::Test
