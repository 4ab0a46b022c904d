/*
 * Attaches itself as a sink to a remote track while video is wanted, and hands decoded frames on
 * with a colour description. The switches meet in SetEnabled, which adds or removes the sink;
 * OnFrame settles the colour under colorLock_, then converts the frame and calls the callback
 * outside that lock. ShutDown detaches and drops the track, after which requests are only
 * recorded.
 */
#include "room/stream/IncomingVideoTrack.h"

#include <utility>

#include "log/Logger.h"
#include "room/stream/VideoColorCharacteristicsSerializer.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren::Stream {

namespace {
const char* kCategory = "IncomingVideo";
}

IncomingVideoTrack::IncomingVideoTrack(RTC::scoped_refptr<RTC::VideoTrackInterface> track, VideoCodec codec,
                                       FrameCallback frameCallback, std::shared_ptr<const std::atomic<bool>> videoAllowed)
    : track_(std::move(track)),
      frameCallback_(std::move(frameCallback)),
      codec_(codec),
      videoAllowed_(std::move(videoAllowed)),
      frameColor_(VideoColorCharacteristicsSerializer::Unspecified())
{
}

IncomingVideoTrack::~IncomingVideoTrack()
{
    ShutDown();
}

void IncomingVideoTrack::SetEnabled(bool on)
{
    // Stored before the other switches are applied, so a blocked request survives: with the
    // override on, SetEnabled(true) leaves the sink removed, and clearing the override attaches
    // it.
    requested_ = on;
    if (!track_)
        return;
    // videoAllowed_ is read only at this moment; a later change to it reaches the track at the
    // next call here.
    const bool effective = on && !disableOverride_ && (!videoAllowed_ || videoAllowed_->load());
    track_->set_enabled(effective);
    if (effective)
        track_->AddOrUpdateSink(this, RTC::VideoSinkWants());
    else
        track_->RemoveSink(this);
}

void IncomingVideoTrack::SetVideoDisableOverride(bool value)
{
    disableOverride_ = value;
    SetEnabled(requested_);
}

void IncomingVideoTrack::SetBroadcastColorCharacteristics(const VideoColorCharacteristics& colour)
{
    std::lock_guard lock(colorLock_);
    if (colour != broadcastColor_)
        LOG(Logger::Debug, kCategory, "Broadcast color characteristics: %s", colour.GetDescription().c_str());
    broadcastColor_ = colour;
}

void IncomingVideoTrack::ShutDown()
{
    // Must come before track_ is cleared: the track was given a plain pointer to this object, and
    // SetEnabled cannot detach it from a null track.
    SetEnabled(false);
    track_ = nullptr;
}

void IncomingVideoTrack::OnFrame(const RTC::VideoFrame& frame)
{
    if (!std::exchange(frameSeen_, true))
        LOG(Logger::Info, kCategory, "First decoded frame of a received track (%dx%d)", frame.width(), frame.height());
    VideoColorCharacteristics colour;
    {
        const auto carried = frame.color_space();
        std::lock_guard lock(colorLock_);
        // A frame without a colour space leaves frameColor_ as it was, so the last carried value
        // stays in force.
        if (carried) {
            const auto converted = VideoColorCharacteristics::FromWebRTC(*carried);
            if (converted != frameColor_) {
                frameColor_ = converted;
                LOG(Logger::Debug, kCategory, "Frame color characteristics: %s", converted.GetDescription().c_str());
            }
        }
        // What the frames carry wins; the announcement serves streams whose frames say nothing.
        colour = frameColor_.IsValid() ? frameColor_ : broadcastColor_;
    }
    if (!frameCallback_)
        return;
    auto buffer = VideoFrameBuffer::FromWebRTCFrame(frame);
    if (!buffer)
        return;
    buffer->colorCharacteristics = std::move(colour);
    frameCallback_(buffer);
}

} // namespace Halvoren::Stream
