#pragma once

#include <memory>

namespace Halvoren {

class IncomingStreamManager;
class OutgoingStreamManager;

// The room's two stream managers, handed to each room connection and its WebRTC handler when they
// are made: the only way either reaches the room. The room owns the managers for its whole life.
struct RoomStreams {
    std::shared_ptr<IncomingStreamManager> incoming;
    std::shared_ptr<OutgoingStreamManager> outgoing;
};

} // namespace Halvoren
