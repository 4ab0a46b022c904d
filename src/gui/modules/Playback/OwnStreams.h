#pragma once

#include <memory>
#include <string>

#include "capture/StreamCapture.h"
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

} // namespace Halvoren::Playback
