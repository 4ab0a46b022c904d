#include "platform/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <syslog.h>

#include "log/Logger.h"
#include "platform/Platform.h"

namespace Halvoren {

DataLocation& DataLocation::Get()
{
    if (!instance)
        instance = std::make_unique<DataLocation>();
    return *instance;
}

DataLocation::DataLocation()
{
    PrepareDataLocation();
}

std::string DataLocation::GetPath() const
{
    return path_;
}

void DataLocation::PrepareDataLocation()
{
    QString folder;
    if (IsSandboxed()) {
        // The sandbox's private data folder; a sandbox that gives none falls back to the home folder.
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath();
        folder = base + "/Halvoren";
    } else {
        folder = QDir::homePath() + "/.halvoren";
    }
    // Settings and logs live here: a folder made now is the user's alone.
    const bool existed = QDir(folder).exists();
    if (!QDir().mkpath(folder)) {
        // The logger itself lives in this folder, so the process log gets the message directly.
        syslog(LOG_ERR, "ERROR: Failed to create configuration directory");
    } else if (!existed) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    path_ = folder.toStdString();
    Logger::SetDataFolder(path_);
}

std::string GetAppDataPath()
{
    return DataLocation::Get().GetPath();
}

} // namespace Halvoren
