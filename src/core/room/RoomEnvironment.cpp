#include "room/RoomDependencies.h"

#include <QCoreApplication>

namespace Halvoren::RoomEnvironment {

std::string UserAgent()
{
#if __has_include("diagnostics/Diagnostics.h")
    return Diagnostics::GetUserAgent();
#else
    return "Halvoren Studio/" HALVOREN_VERSION " (" + QSysInfo::prettyProductName().toStdString() + ")";
#endif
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
    // Failure telemetry is a no-op until the telemetry area is part of the build.
}

} // namespace Halvoren::RoomEnvironment
