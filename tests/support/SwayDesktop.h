#pragma once

// The headless Wayland desktop of tests/support/run-under-sway.sh, seen from a test: the compositor's
// windows through its IPC (swaymsg) and the screen as it shows it (grim).
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace Halvoren::Test {

// What swaymsg answered (its JSON), empty when it failed.
inline QByteArray SwayMessage(const QStringList& arguments)
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    if (!swaymsg.waitForFinished(10000) || swaymsg.exitStatus() != QProcess::NormalExit || swaymsg.exitCode() != 0)
        return {};
    return swaymsg.readAllStandardOutput();
}

inline bool SwayCommand(const QString& command)
{
    return !SwayMessage({command}).isEmpty();
}

struct SwayWindow {
    qint64 pid = 0;
    QString title;
    QRect rect; // on the screen, without the decorations
};

// The compositor's top-level windows (tiled and floating) of every client, or of one process.
inline std::vector<SwayWindow> SwayWindows(qint64 pid = 0)
{
    std::vector<SwayWindow> windows;
    const QJsonObject tree = QJsonDocument::fromJson(SwayMessage({QStringLiteral("-t"), QStringLiteral("get_tree")})).object();
    const auto visit = [&](const auto& self, const QJsonObject& node) -> void {
        if (node.contains(QStringLiteral("pid"))) {
            const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
            SwayWindow window{node.value(QStringLiteral("pid")).toInteger(), node.value(QStringLiteral("name")).toString(),
                              QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                                    r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt())};
            if (!pid || window.pid == pid)
                windows.push_back(window);
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                self(self, child.toObject());
    };
    visit(visit, tree);
    return windows;
}

// The whole screen as the compositor shows it now; null when grim failed.
inline QImage SwayScreen()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    QProcess grim;
    grim.start(QStringLiteral("grim"), {file});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

} // namespace Halvoren::Test
