#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "room/StreamSettings.h"

namespace Halvoren {

class StreamCapture;
class VideoRoomDelegate;

// The room's local streams: their settings and captures. Any thread; mutex guards streams and
// delegate.
class OutgoingStreamManager {
public:
    struct OutgoingStream {
        std::string streamId;
        std::shared_ptr<StreamSettings> settings;
        std::shared_ptr<StreamCapture> capture;
    };

    void Init(std::weak_ptr<VideoRoomDelegate> delegate);
    void Deinit();
    void ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings);
    std::shared_ptr<OutgoingStream> GetStream(const std::string& streamId);
    std::shared_ptr<StreamSettings> GetStreamSettings(const std::string& streamId);
    std::vector<std::shared_ptr<OutgoingStream>> GetStreamsWithTypes(const std::vector<StreamType>& types);
    bool StartCapture(const std::string& streamId, bool reinitialise);
    void EndCapture(const std::string& streamId, bool removeStream);
    void AddOutgoingStream(const std::string& streamId);

private:
    std::mutex mutex;
    std::weak_ptr<VideoRoomDelegate> delegate;
    std::map<std::string, std::shared_ptr<OutgoingStream>> streams;
};

} // namespace Halvoren
