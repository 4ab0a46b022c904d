#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/VideoColorCharacteristicsSink.h"
#include "colour/VideoColorCharacteristics.h"
#include "threading/ThreadPool.h"

namespace Halvoren::Stream {

// The sending side of the colour broadcast: each local video stream's colours go to the room when they
// change, every repeat period while the stream is published, and all at once on demand.
//
// Sends {"message":{"colorSpace":<colour form>},"streamId":<local stream>,"type":"stream-color-space-broadcast"}.
// Threads: changes arrive on the frame threads of the local streams (under their sink's lock),
// ForceBroadcastAll and the stream list from the manager's thread, the repeat pass on broadcastThread;
// mutex guards recordedCharacteristics and videoStreams. A sink's listeners are changed outside mutex,
// so a sink reporting a change while a stream is added or removed cannot deadlock with it.
// Texts leave on sendPool's one worker, in the order they were made.
class VideoColorCharacteristicsBroadcaster : public VideoColorCharacteristicsUpdateListener {
public:
    using Send = std::function<void(const std::string& text)>;

    // The default sender hands the text to the room's publisher data channel.
    explicit VideoColorCharacteristicsBroadcaster(Send send = {},
                                                  std::chrono::milliseconds repeatPeriod = std::chrono::seconds(2));
    virtual ~VideoColorCharacteristicsBroadcaster();

    void OnVideoColorCharacteristicsChanged(const std::string& streamId,
                                            const VideoColorCharacteristics& characteristics) override;
    void AddVideoStream(const std::string& streamId, std::shared_ptr<VideoColorCharacteristicsSink> sink);
    void RemoveVideoStream(const std::string& streamId);
    void ForceBroadcastAll();

    static std::string MakeMessage(const std::string& streamId, const VideoColorCharacteristics& characteristics);

private:
    void Broadcast(const std::string& streamId, const VideoColorCharacteristics& characteristics);
    void BroadcastLoop();

    Send send_;
    const std::chrono::milliseconds repeatPeriod_;
    std::recursive_mutex mutex_;
    std::map<std::string, VideoColorCharacteristics> recordedCharacteristics_;
    std::map<std::string, std::shared_ptr<VideoColorCharacteristicsSink>> videoStreams_;
    ThreadPool sendPool_ {1};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::atomic<bool> running_ {true};
    std::thread broadcastThread_;
};

} // namespace Halvoren::Stream
