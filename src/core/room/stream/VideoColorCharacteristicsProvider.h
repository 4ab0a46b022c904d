#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "colour/VideoColorCharacteristics.h"

namespace Halvoren {
struct DataChannelMessage;
}

namespace Halvoren::Stream {

class IncomingStreamVideoHandler;

// The receiving side of the colour broadcast: the colours remote publishers announce, handed to the
// video handler of their incoming streams. Qt thread; mutex guards both members.
//
// Reads {"message":{"colorSpace":<colour form>},"streamId":<sender's stream>,"type":"stream-color-space-broadcast"};
// a message whose "streamId" belongs to another participant than the connection it came in on is refused.
class VideoColorCharacteristicsProvider {
public:
    virtual ~VideoColorCharacteristicsProvider() = default;

    void OnDataChannelMessage(const DataChannelMessage& message);
    void SetVideoStreamHandler(std::shared_ptr<IncomingStreamVideoHandler> handler);
    void AddIncomingStream(const std::string& streamId);
    void RemoveIncomingStream(const std::string& streamId);

private:
    std::mutex mutex_;
    std::map<std::string, VideoColorCharacteristics> receivedCharacteristics_;
    std::shared_ptr<IncomingStreamVideoHandler> videoStreamHandler_;
};

} // namespace Halvoren::Stream
