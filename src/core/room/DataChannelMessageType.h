#pragma once

// The "type" of every data-channel text. The core reads and writes the first nine; the rest pass
// through it untouched to the room delegate.
namespace Halvoren::DataChannelMessageType {

inline constexpr const char* kRemoteControlEvent = "app-ctrl";
inline constexpr const char* kRemoteControlPermissionRequest = "app-ctrl-permission-request";
inline constexpr const char* kRemoteControlPermissionGrant = "app-ctrl-permission-grant";
inline constexpr const char* kRemoteControlPermissionRevoke = "app-ctrl-permission-revoke";
inline constexpr const char* kStreamStateBroadcast = "stream-state-broadcast";
inline constexpr const char* kStreamStateBroadcastLegacy = "stream-mic-broadcast";
inline constexpr const char* kStreamMetadataBroadcast = "video-metadata-message";
inline constexpr const char* kActiveSpeakerBroadcast = "stream-active-speaker-broadcast";
inline constexpr const char* kStreamColorMetadataBroadcast = "stream-color-space-broadcast";
inline constexpr const char* kPinnedStreamsBroadcast = "pinned-streams-broadcast";
inline constexpr const char* kDrawingStateBroadcast = "draw-canvas-broadcast";
inline constexpr const char* kKeepAlive = "keep-alive";
inline constexpr const char* kSharedFilePlaybackControlEvent = "shared-file-playback";

} // namespace Halvoren::DataChannelMessageType
