#pragma once

#include <optional>

#include "capture/StreamIdentifier.h"
#include "modules/Room/RoomTypes.h"

// What a stream's capture and playback switches are set to before it enters the live room, from the
// room's mode and whose stream it is. An unset switch is left as the stream has it.
struct StreamSwitches {
    // False: the stream is not added at all (the user's camera in a stream-only room).
    bool add = true;
    // The local camera gets its quality adapter and mirrored preview.
    bool setUpLocalProcessing = false;
    std::optional<bool> videoCapture;
    std::optional<bool> audioCapture;
    std::optional<bool> audioPlayback;

    bool operator==(const StreamSwitches&) const = default;
};

// The user's own capture sources are not played back to the user, who would hear them twice; the
// user's files, assets, links, apps and camera are.
constexpr bool IsOwnSourceHeardAlready(Halvoren::StreamType type)
{
    using Halvoren::StreamType;
    switch (type) {
    case StreamType::Content:
    case StreamType::DeckLink:
    case StreamType::Device:
    case StreamType::KLT:
    case StreamType::OVL:
    case StreamType::Elgato:
    case StreamType::NDI:
    case StreamType::Screenshare:
        return true;
    default:
        return false;
    }
}

// camera, mic and speaker: the user's choice for the local camera stream, kept while it was absent.
inline StreamSwitches ChooseStreamSwitches(RoomMode mode, bool localParticipant, bool ownedByUser,
                                           Halvoren::StreamType type, bool camera, bool mic, bool speaker)
{
    StreamSwitches switches;
    switch (mode) {
    case RoomMode::StreamOnly:
        if (localParticipant) {
            switches.add = false;
            return switches;
        }
        [[fallthrough]];
    case RoomMode::Conference:
        if (localParticipant) {
            switches.setUpLocalProcessing = true;
            switches.videoCapture = camera;
            switches.audioCapture = mic;
            switches.audioPlayback = speaker;
        } else {
            switches.videoCapture = true;
            switches.audioCapture = true;
            switches.audioPlayback = !(ownedByUser && IsOwnSourceHeardAlready(type));
        }
        return switches;
    case RoomMode::ViewOnly:
    case RoomMode::Recording:
        if (localParticipant) {
            switches.videoCapture = false;
            switches.audioCapture = false;
        }
        return switches;
    }
    return switches;
}
