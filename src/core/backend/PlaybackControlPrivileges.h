#pragma once

#include <cstdint>

namespace Halvoren {

// Who may steer a shared playback: a published media file or URL, or a file the asset-playback
// sidecar plays.
enum class PlaybackControlPrivileges : std::int32_t {
    OnlyLocal = 0,
    AllParticipants = 1,
};

} // namespace Halvoren
