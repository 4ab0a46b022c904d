/*
 * Compares each frame's colour with the last one reported and calls the listeners only when the
 * two differ.
 */
#include "capture/VideoColorCharacteristicsSink.h"

namespace Halvoren::Stream {

void VideoColorCharacteristicsSink::AddListener(VideoColorCharacteristicsUpdateListener* listener)
{
    if (!listener)
        return;
    std::lock_guard lock(mutex_);
    listeners_.insert(listener);
}

void VideoColorCharacteristicsSink::RemoveListener(VideoColorCharacteristicsUpdateListener* listener)
{
    std::lock_guard lock(mutex_);
    listeners_.erase(listener);
}

void VideoColorCharacteristicsSink::OnFrame(const RTC::VideoFrame& frame)
{
    std::lock_guard lock(mutex_);
    if (!frame.color_space()) {
        hasLast_ = false;
        return;
    }
    const VideoColorCharacteristics characteristics = VideoColorCharacteristics::FromWebRTC(*frame.color_space());
    if (hasLast_ && characteristics == last_)
        return;
    // The listeners run under mutex_, a non-recursive mutex, so one that adds or removes a
    // listener from inside this call would deadlock. A slow listener also holds up the frame.
    for (auto* listener : listeners_)
        listener->OnVideoColorCharacteristicsChanged(streamId_, characteristics);
    last_ = characteristics;
    hasLast_ = true;
}

} // namespace Halvoren::Stream
