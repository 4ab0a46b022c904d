#pragma once

#include <cstdint>
#include <string>

namespace Halvoren {
class StreamIdentifier;
enum class DAMIntegrationType : int32_t;
} // namespace Halvoren

// Whose a stream of the room is, for the tiles and bars that offer what only its owner may do. An
// asset stream is captured by every client, so its playback record decides. The room model implements
// it. GUI thread only.
class StreamOwnership {
public:
    virtual bool IsStreamOwnedByUser(const Halvoren::StreamIdentifier& identifier) = 0;
    // Whether the asset stream of this key plays from that integration.
    virtual bool HasDAMStream(const std::string& streamId, Halvoren::DAMIntegrationType type) = 0;

protected:
    ~StreamOwnership() = default;
};
