#pragma once

#include <string>
#include <utility>

namespace Halvoren {

// A data-channel message as received. streamId is the stream whose channel the text really arrived
// on; the sender named inside the text is the sender's own claim and is checked against it.
struct DataChannelMessage {
    DataChannelMessage() = default;
    DataChannelMessage(std::string streamId, std::string message, std::string participantId = {})
        : streamId(std::move(streamId)), message(std::move(message)), participantId(std::move(participantId))
    {
    }

    std::string streamId;
    std::string message;
    // The media server's participant whose subscription the channel belongs to (the server names it
    // when it offers the subscription); empty on a channel of a stream of ours. Unlike the stream ID
    // or the channel's label, which every publisher chooses, no publisher can claim another's.
    std::string participantId;
};

} // namespace Halvoren
