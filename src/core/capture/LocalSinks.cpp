#include "capture/LocalSinks.h"

#include "rtc/base/TimeUtils.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren::Stream {

void LocalAudioSink::OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames)
{
    OnData(data, bitsPerSample, sampleRate, channels, frames, std::nullopt);
}

void LocalAudioSink::OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                            std::optional<int64_t> captureTimestampMs)
{
    if (enabled_ && callback_)
        callback_(data, bitsPerSample, sampleRate, channels, frames, captureTimestampMs.value_or(RTC::TimeMillis()));
}

void LocalVideoSink::OnFrame(const RTC::VideoFrame& frame)
{
    if (!callback_ || !enabled_)
        return;
    if (auto buffer = VideoFrameBuffer::FromWebRTCFrame(frame))
        callback_(std::move(buffer));
}

} // namespace Halvoren::Stream
