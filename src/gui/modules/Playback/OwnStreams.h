#pragma once

#include <memory>
#include <string>

#include "capture/StreamCapture.h"
#include "capture/StreamSettings.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

namespace Halvoren::Playback {

// The room's outgoing streams; none while no room is running.
inline std::shared_ptr<OutgoingStreamManager> OutgoingStreams()
{
    const auto room = VideoRoom::Instance();
    return room ? room->GetOutgoingStreamManager() : nullptr;
}

// The capture behind one of this participant's own streams; none for a stream that is not ours.
inline std::shared_ptr<StreamCapture> OwnCapture(const std::string& streamId)
{
    const auto outgoing = OutgoingStreams();
    const auto stream = outgoing ? outgoing->GetStream(streamId) : nullptr;
    return stream ? stream->capture : nullptr;
}

// 1 when the publisher of this own media-file or URL stream lets every participant steer its
// playback, else 0 (also for a stream that is not ours or not a file).
inline int OwnPlaybackPrivileges(const std::shared_ptr<OutgoingStreamManager::OutgoingStream>& stream)
{
    const auto* file = stream ? dynamic_cast<const FileStreamSettings*>(stream->settings.get()) : nullptr;
    return file && file->parameters.playbackControlPrivileges == PlaybackControlPrivileges::AllParticipants ? 1 : 0;
}

} // namespace Halvoren::Playback
