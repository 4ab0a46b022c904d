#pragma once

#include <string>

#include "backend/RoomConnectionInfo.h"

namespace Halvoren::Backend {

// Whether the account's access token may go on the handshake of a room's signalling WebSocket.
// It goes only over wss, and only to the service's own hosts: its API host, that host's domain and
// the hosts below it (for "api.example.test": "example.test" and "*.example.test"; an address or a
// two-label name counts alone, with the hosts below it). A room the service places on its own
// premises names its own media server, which is taken at the service's word (still only over wss).
// Gives the reason for a refusal, empty when the token may go. Reentrant.
std::string SignalingTokenRefusal(const RoomConnectionInfo& room, const std::string& serviceHost);

} // namespace Halvoren::Backend
