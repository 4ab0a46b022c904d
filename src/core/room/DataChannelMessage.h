#pragma once

#include <string>

namespace Halvoren {

// A data-channel message as received. streamId is the stream whose channel the text really arrived
// on; the sender named inside the text is the sender's own claim and is checked against it.
struct DataChannelMessage {
    std::string streamId;
    std::string message;
};

} // namespace Halvoren
