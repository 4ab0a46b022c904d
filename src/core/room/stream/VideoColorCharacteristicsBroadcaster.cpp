#include "room/stream/VideoColorCharacteristicsBroadcaster.h"

#include "room/DataChannelMessageType.h"
#include "room/VideoRoom.h"
#include "room/stream/DataChannelJson.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"

namespace Halvoren::Stream {

VideoColorCharacteristicsBroadcaster::VideoColorCharacteristicsBroadcaster(Send send, std::chrono::milliseconds repeatPeriod)
    : send_(send ? std::move(send) : Send([](const std::string& text) { VideoRoom::Instance()->SendDataChannelMessage(text); })),
      repeatPeriod_(repeatPeriod),
      broadcastThread_([this] { BroadcastLoop(); })
{
}

VideoColorCharacteristicsBroadcaster::~VideoColorCharacteristicsBroadcaster()
{
    {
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
    sendPool_.Enqueue([send = send_, text = MakeMessage(streamId, characteristics)] { send(text); });
    // The repeat pass sends what the stream carries now, not what it carried first.
    recordedCharacteristics_[streamId] = characteristics;
}

void VideoColorCharacteristicsBroadcaster::BroadcastLoop()
{
    while (running_) {
        {
            std::lock_guard lock(mutex_);
            const auto recorded = recordedCharacteristics_;
            for (const auto& [streamId, characteristics] : recorded)
                Broadcast(streamId, characteristics);
        }
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, repeatPeriod_, [this] { return !running_; });
    }
}

void VideoColorCharacteristicsBroadcaster::ForceBroadcastAll()
{
    std::lock_guard lock(mutex_);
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

void VideoColorCharacteristicsBroadcaster::RemoveVideoStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    recordedCharacteristics_.erase(streamId);
}

} // namespace Halvoren::Stream
