#include "room/RoomEnvironment.h"

#include <mutex>

#include <QString>
#include <QSysInfo>

#include "diagnostics/Diagnostics.h"

namespace Halvoren::RoomEnvironment {
namespace {

std::mutex reporterMutex;
std::function<void()> entryFailureReporter;

} // namespace

std::string UserAgent()
{
    return Diagnostics::GetUserAgent();
}

std::string AppPlatformAndVersion()
{
    return QSysInfo::productType().toStdString() + " " HALVOREN_VERSION;
}

std::string OperatingSystemAndVersion()
{
    return QSysInfo::productType().toStdString() + " " + QSysInfo::productVersion().toStdString();
}

void ReportRoomEntryFailure()
{
    std::function<void()> reporter;
    {
        const std::lock_guard lock(reporterMutex);
        reporter = entryFailureReporter;
    }
    if (reporter)
        reporter();
}

void SetRoomEntryFailureReporter(std::function<void()> reporter)
{
    const std::lock_guard lock(reporterMutex);
    entryFailureReporter = std::move(reporter);
}

} // namespace Halvoren::RoomEnvironment
