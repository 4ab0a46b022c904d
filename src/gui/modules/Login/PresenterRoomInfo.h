#pragma once

#include <optional>
#include <string>

namespace Halvoren {

// A presenter application's room, as its companion record gives it.
struct PresenterRoomInfo {
    int schema = 0;
    std::string signalingUrl;
    std::string token;
    std::string roomId;
    std::string roomPin;
};

// Where a companion presenter application leaves the room it asks to be streamed into.
class PresenterRoomMonitor {
public:
    // No companion application shares a record with this build, so there is none to remove.
    static void ClearRoomInfo() {}
    // No companion application shares a record with this build: there is none to read.
    static std::optional<PresenterRoomInfo> ReadRoomInfo() { return std::nullopt; }
};

} // namespace Halvoren
