#pragma once

#include <cstdint>
#include <string>

namespace Halvoren {

// One locally gathered ICE candidate, as handed from the session handler to the signalling client.
struct ICECandidate {
    std::string candidate;
    std::string sdpMid;
    int32_t sdpMLineIndex = 0;
    std::string streamId;
    bool outgoing = false;
};

} // namespace Halvoren
