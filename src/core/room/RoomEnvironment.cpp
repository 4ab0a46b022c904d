/*
 * Answers the room's questions about this client from Diagnostics and passes failed room entries
 * to one installed reporter, kept under a mutex.
 */
#include "room/RoomEnvironment.h"

#include <mutex>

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

// As the diagnostics name this client everywhere else.
std::string AppPlatformAndVersion()
{
    return Diagnostics::GetAppPlatform() + " " + Diagnostics::GetAppVersion();
}

std::string OperatingSystemAndVersion()
{
    return Diagnostics::GetOperatingSystem() + " " + Diagnostics::GetOSVersion();
}

void ReportRoomEntryFailure()
{
    std::function<void()> reporter;
    {
        // Copied under the lock and called after it is released, so a reporter may install another
        // one without locking the mutex twice.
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
