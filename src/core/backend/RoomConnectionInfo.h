#pragma once

#include <string>

namespace Halvoren::Backend {

// Where a room's media server is, as the rest of the system uses it.
struct RoomConnectionInfo {
    bool isOnPrem = false; // false also when the service said nothing
    std::string signalingUrl;

    bool operator==(const RoomConnectionInfo&) const = default;
};

} // namespace Halvoren::Backend
