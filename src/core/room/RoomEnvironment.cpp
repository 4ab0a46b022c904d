#include "room/RoomEnvironment.h"

#include <QString>
#include <QSysInfo>

#include "diagnostics/Diagnostics.h"

namespace Halvoren::RoomEnvironment {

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
    // Failure telemetry is off in this system.
}

} // namespace Halvoren::RoomEnvironment
