#pragma once

#include <functional>
#include <string>

// What the room tells the media server about this client. Any thread.
namespace Halvoren::RoomEnvironment {

std::string UserAgent();
// "platform version" and "os version" of the native-stream announcement.
std::string AppPlatformAndVersion();
std::string OperatingSystemAndVersion();
// A failed room entry for the failure telemetry: handed to the reporter the application installed,
// dropped while there is none.
void ReportRoomEntryFailure();
void SetRoomEntryFailureReporter(std::function<void()> reporter);

} // namespace Halvoren::RoomEnvironment
