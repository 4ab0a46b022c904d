#include "rtc/video/VideoBroadcaster.h"

#include "rtc/video/I420Buffer.h"

#include <algorithm>
#include <numeric>

namespace Halvoren::RTC {

VideoBroadcaster::VideoBroadcaster() = default;
VideoBroadcaster::~VideoBroadcaster() = default;

void VideoBroadcaster::AddOrUpdateSink(VideoSinkInterface<VideoFrame>* sink, const VideoSinkWants& wants)
{
    if (!sink)
        return;
    std::lock_guard lock(mutex_);
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [&](const SinkPair& p) { return p.sink == sink; });
    if (it == sinks_.end()) {
        sinks_.push_back({sink, wants});
        if (lastConstraints_)
            sink->OnConstraintsChanged(*lastConstraints_);
    } else {
        it->wants = wants;
    }
}

void VideoBroadcaster::RemoveSink(VideoSinkInterface<VideoFrame>* sink)
{
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [&](const SinkPair& p) { return p.sink == sink; });
}

bool VideoBroadcaster::frame_wanted() const
{
    std::lock_guard lock(mutex_);
    return !sinks_.empty();
}

VideoSinkWants VideoBroadcaster::wants() const
{
    std::lock_guard lock(mutex_);
    return CombinedWants();
}

VideoSinkWants VideoBroadcaster::CombinedWants() const
{
    VideoSinkWants combined;
    combined.is_active = false;
    for (const auto& pair : sinks_) {
        if (!pair.wants.is_active)
            continue;
        combined.is_active = true;
        combined.rotation_applied |= pair.wants.rotation_applied;
        combined.max_pixel_count = std::min(combined.max_pixel_count, pair.wants.max_pixel_count);
        if (pair.wants.target_pixel_count)
            combined.target_pixel_count = std::min(combined.target_pixel_count.value_or(INT_MAX),
                                                   *pair.wants.target_pixel_count);
        combined.max_framerate_fps = std::min(combined.max_framerate_fps, pair.wants.max_framerate_fps);
        combined.resolution_alignment
            = std::lcm(combined.resolution_alignment, std::max(1, pair.wants.resolution_alignment));
        if (pair.wants.requested_resolution)
            combined.requested_resolution = pair.wants.requested_resolution;
    }
    if (combined.target_pixel_count)
        combined.target_pixel_count = std::min(*combined.target_pixel_count, combined.max_pixel_count);
    return combined;
}

scoped_refptr<VideoFrameBuffer> VideoBroadcaster::BlackBuffer(int width, int height)
{
    if (!blackBuffer_ || blackBuffer_->width() != width || blackBuffer_->height() != height) {
        blackBuffer_ = I420Buffer::Create(width, height);
        if (blackBuffer_)
            I420Buffer::SetBlack(blackBuffer_.get());
    }
    return blackBuffer_;
}

void VideoBroadcaster::OnFrame(const VideoFrame& frame)
{
    std::lock_guard lock(mutex_);
    // A sink may add or remove sinks from inside OnFrame: walk a copy and skip those removed meanwhile.
    const auto sinks = sinks_;
    for (const auto& pair : sinks) {
        if (std::none_of(sinks_.begin(), sinks_.end(), [&](const SinkPair& p) { return p.sink == pair.sink; }))
            continue;
        if (!pair.wants.black_frames) {
            pair.sink->OnFrame(frame);
            continue;
        }
        VideoFrame black = frame;
        auto buffer = BlackBuffer(frame.width(), frame.height());
        if (!buffer)
            continue;
        black.set_video_frame_buffer(buffer);
        pair.sink->OnFrame(black);
    }
}

void VideoBroadcaster::OnDiscardedFrame()
{
    std::lock_guard lock(mutex_);
    for (const auto& pair : std::vector(sinks_))
        pair.sink->OnDiscardedFrame();
}

void VideoBroadcaster::OnConstraintsChanged(const VideoTrackSourceConstraints& constraints)
{
    std::lock_guard lock(mutex_);
    lastConstraints_ = constraints;
    for (const auto& pair : sinks_)
        pair.sink->OnConstraintsChanged(constraints);
}

} // namespace Halvoren::RTC
