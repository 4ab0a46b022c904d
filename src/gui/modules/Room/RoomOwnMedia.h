#pragma once

#include <cstdint>
#include <string>

#include "audio/AudioTypes.h"
#include "colour/VideoColorCharacteristics.h"

namespace Halvoren {
enum class DeckLinkConnectionType : int32_t;
enum class DeckLinkSDILinkConfig : int32_t;
enum class DeckLinkDisplayMode : uint32_t;
} // namespace Halvoren

// What this client's own media does in the room, for the dialogs and bars that change it without the
// rest of the room model: a stream played out to a video card, the asset streams, the own audio's
// processing. GUI thread.
class RoomOwnMedia {
public:
    virtual void StartDeckLinkOutput(const std::string& streamId, unsigned long long deviceId,
                                     Halvoren::DeckLinkConnectionType connection, Halvoren::DeckLinkSDILinkConfig link,
                                     Halvoren::DeckLinkDisplayMode mode, Halvoren::VideoColorCharacteristics color,
                                     bool allowApproximateGamma, bool useTessaline) = 0;
    virtual void StopDeckLinkOutput(const std::string& streamId) = 0;
    // Asks the sidecar to stop every asset stream of this client.
    virtual void RemoveAllDAMStreams() = 0;
    virtual void SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level) = 0;
    virtual void SetPushToTalkKey(const std::string& key) = 0;

protected:
    ~RoomOwnMedia() = default;
};
