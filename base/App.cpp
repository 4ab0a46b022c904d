#include "base/App.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace HalvorenBase {

App::Environment App::Environment::current()
{
    Environment environment;
    environment.variable = [](const char* name) -> std::optional<QString> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return QString::fromLocal8Bit(value);
    };
    return environment;
}

namespace {

std::optional<QString> variable(const App::Environment& environment, const char* name)
{
    return environment.variable ? environment.variable(name) : std::nullopt;
}

QString underRoot(const App::Environment& environment, const QString& path)
{
    return QDir(environment.root).filePath(QDir::cleanPath(path).mid(1));
}

} // namespace

bool App::isInstalledFromAppStore(const Environment& environment)
{
    if (QFileInfo(underRoot(environment, QStringLiteral("/.flatpak-info"))).isFile())
        return true;
    const std::optional<QString> snap = variable(environment, "SNAP");
    if (!snap || snap->isEmpty())
        return false;
    // The snap's own description: the receipt that a store installed it.
    return QFileInfo(underRoot(environment, QDir(*snap).filePath(QStringLiteral("meta/snap.yaml")))).isFile();
}

bool App::isSandboxed(const Environment& environment)
{
    return QFileInfo::exists(underRoot(environment, QStringLiteral("/.flatpak-info")))
           || variable(environment, "SNAP").has_value();
}

} // namespace HalvorenBase
