#pragma once

#include <string>

// What the room tells the media server about this client. Any thread.
namespace Halvoren::RoomEnvironment {

std::string UserAgent();
// "platform version" and "os version" of the native-stream announcement.
std::string AppPlatformAndVersion();
std::string OperatingSystemAndVersion();
// A failed room entry for the failure telemetry.
void ReportRoomEntryFailure();

} // namespace Halvoren::RoomEnvironment
