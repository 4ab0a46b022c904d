#include "platform/DataLocation.h"

#include <mutex>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <syslog.h>
#include <unistd.h>

#include "log/LogDataFolder.h"
#include "log/Logger.h"
#include "platform/Platform.h"

namespace Halvoren {

namespace {

// A line logged before start-up asked for the folder fixes it, so that the line has its file.
[[maybe_unused]] const bool providesLoggersFolder = (SetLogDataFolderProvider([] { DataLocation::Get(); }), true);

} // namespace

DataLocation& DataLocation::Get()
{
    // The first caller may be the logger, on whichever thread logs first.
    static std::once_flag made;
    std::call_once(made, [] { instance = std::make_unique<DataLocation>(); });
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
    // Settings and logs live here: the folder is the user's alone, one that earlier versions made
    // open to others' reading included (what is inside is then closed with it).
    constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!QDir().mkpath(folder)) {
        // The logger itself lives in this folder, so the process log gets the message directly.
        syslog(LOG_ERR, "ERROR: Failed to create configuration directory");
    } else if (const QFileInfo info(folder); info.ownerId() == geteuid() && (info.permissions() & kOthers)) {
        QFile::setPermissions(folder, kOwnerOnly);
    }
    path_ = folder.toStdString();
    Logger::SetDataFolder(path_);
}

std::string GetAppDataPath()
{
    return DataLocation::Get().GetPath();
}

} // namespace Halvoren
