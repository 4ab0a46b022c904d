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
    // The media server's participant that publishes that stream (the label it gives the channel it
    // opens); empty when the message came in on a channel of ours. Unlike the stream ID, which every
    // publisher chooses, no publisher can claim another's.
    std::string participantId;
};

} // namespace Halvoren
