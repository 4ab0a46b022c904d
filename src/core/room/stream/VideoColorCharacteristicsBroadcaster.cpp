/*
 * Tells the room each stream's colour characteristics when they change and again every repeat
 * period. A sink reports to OnVideoColorCharacteristicsChanged, and Broadcast queues the message
 * on sendPool_ and records the value; BroadcastLoop, on its own thread, and ForceBroadcastAll
 * resend what is recorded. mutex_ guards the stream and recorded maps. Sinks are called with it
 * released, since their reports take it.
 */
#include "room/stream/VideoColorCharacteristicsBroadcaster.h"

#include "room/DataChannelMessageType.h"
#include "room/VideoRoom.h"
#include "room/stream/DataChannelJson.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"

namespace Halvoren::Stream {

// The thread starts inside the initializer list, and members are initialized in declaration order,
// so whatever BroadcastLoop uses must be declared before broadcastThread_.
VideoColorCharacteristicsBroadcaster::VideoColorCharacteristicsBroadcaster(Send send, std::chrono::milliseconds repeatPeriod)
    : send_(send ? std::move(send) : Send([](const std::string& text) { VideoRoom::Instance()->SendDataChannelMessage(text); })),
      repeatPeriod_(repeatPeriod),
      broadcastThread_([this] { BroadcastLoop(); })
{
}

VideoColorCharacteristicsBroadcaster::~VideoColorCharacteristicsBroadcaster()
{
    std::map<std::string, std::shared_ptr<VideoColorCharacteristicsSink>> streams;
    {
        std::lock_guard lock(mutex_);
        streams.swap(videoStreams_);
    }
    // The order matters: first the sinks stop reporting, then the loop is ended and joined, and
    // only then the pool stops, so neither of them enqueues on a stopped pool.
    for (const auto& [id, sink] : streams)
        sink->RemoveListener(this);
    {
        // Set under wakeMutex_ so the change cannot fall between the loop's predicate check and
        // its going to sleep, which would hold up the join for a repeat period.
        std::lock_guard lock(wakeMutex_);
        running_ = false;
    }
    wake_.notify_all();
    broadcastThread_.join();
    sendPool_.Stop();
}

std::string VideoColorCharacteristicsBroadcaster::MakeMessage(const std::string& streamId,
                                                              const VideoColorCharacteristics& characteristics)
{
    nlohmann::json message = {
        {"message", {{"colorSpace", VideoColorCharacteristicsSerializer::Serialize(characteristics)}}},
        {"streamId", streamId},
        {"type", DataChannelMessageType::kStreamColorMetadataBroadcast},
    };
    return DataChannelJson::Write(message);
}

void VideoColorCharacteristicsBroadcaster::Broadcast(const std::string& streamId, const VideoColorCharacteristics& characteristics)
{
    // Callers hold mutex_. The task owns copies of the sender and the text, so it needs neither
    // that lock nor this object's members.
    sendPool_.Enqueue([send = send_, text = MakeMessage(streamId, characteristics)] { send(text); });
    // The repeat pass sends what the stream carries now, not what it carried first.
    recordedCharacteristics_[streamId] = characteristics;
}

void VideoColorCharacteristicsBroadcaster::BroadcastLoop()
{
    while (running_) {
        {
            std::lock_guard lock(mutex_);
            // Copied because Broadcast writes to recordedCharacteristics_ during the pass.
            const auto recorded = recordedCharacteristics_;
            for (const auto& [streamId, characteristics] : recorded)
                Broadcast(streamId, characteristics);
        }
        std::unique_lock lock(wakeMutex_);
        // Returns early only once running_ is false; a spurious wake-up goes back to waiting.
        wake_.wait_for(lock, repeatPeriod_, [this] { return !running_; });
    }
}

void VideoColorCharacteristicsBroadcaster::ForceBroadcastAll()
{
    std::lock_guard lock(mutex_);
    // A stream that has not reported a colour yet has no record and is skipped.
    const auto recorded = recordedCharacteristics_;
    for (const auto& [streamId, characteristics] : recorded)
        Broadcast(streamId, characteristics);
}

void VideoColorCharacteristicsBroadcaster::OnVideoColorCharacteristicsChanged(const std::string& streamId,
                                                                              const VideoColorCharacteristics& characteristics)
{
    std::lock_guard lock(mutex_);
    Broadcast(streamId, characteristics);
}

void VideoColorCharacteristicsBroadcaster::AddVideoStream(const std::string& streamId,
                                                          std::shared_ptr<VideoColorCharacteristicsSink> sink)
{
    if (!sink)
        return;
    {
        std::lock_guard lock(mutex_);
        // A second sink for a known ID is ignored; to change it, the stream must be removed first.
        if (!videoStreams_.emplace(streamId, sink).second)
            return;
    }
    // Nothing is sent yet: the first frame with colour tells the sink, which tells us.
    sink->AddListener(this);
}

void VideoColorCharacteristicsBroadcaster::RemoveVideoStream(const std::string& streamId)
{
    std::shared_ptr<VideoColorCharacteristicsSink> sink;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = videoStreams_.find(streamId); it != videoStreams_.end()) {
            sink = std::move(it->second);
            videoStreams_.erase(it);
        }
    }
    // Once this returns the sink calls no more, so the stream's entry cannot come back after the erase.
    if (sink)
        sink->RemoveListener(this);
    // Ends the repeats; a message already queued on sendPool_ is not withdrawn.
    std::lock_guard lock(mutex_);
    recordedCharacteristics_.erase(streamId);
}

} // namespace Halvoren::Stream
