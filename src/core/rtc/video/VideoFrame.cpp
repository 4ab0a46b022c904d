#include "rtc/video/VideoFrame.h"

namespace Halvoren::RTC {

VideoFrame VideoFrame::Builder::build()
{
    VideoFrame frame;
    frame.buffer_ = buffer_;
    frame.timestampUs_ = timestampUs_;
    frame.rtpTimestamp_ = rtpTimestamp_;
    frame.ntpTimeMs_ = ntpTimeMs_;
    frame.rotation_ = rotation_;
    frame.colorSpace_ = colorSpace_;
    frame.id_ = id_;
    return frame;
}

VideoFrame::Builder& VideoFrame::Builder::set_video_frame_buffer(const scoped_refptr<VideoFrameBuffer>& buffer)
{
    buffer_ = buffer;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_timestamp_ms(int64_t timestamp_ms)
{
    timestampUs_ = timestamp_ms * 1000;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_timestamp_us(int64_t timestamp_us)
{
    timestampUs_ = timestamp_us;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_rtp_timestamp(uint32_t rtp_timestamp)
{
    rtpTimestamp_ = rtp_timestamp;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_ntp_time_ms(int64_t ntp_time_ms)
{
    ntpTimeMs_ = ntp_time_ms;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_rotation(VideoRotation rotation)
{
    rotation_ = rotation;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_color_space(const std::optional<ColorSpace>& color_space)
{
    colorSpace_ = color_space;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_color_space(const ColorSpace* color_space)
{
    colorSpace_ = color_space ? std::optional<ColorSpace>(*color_space) : std::nullopt;
    return *this;
}

VideoFrame::Builder& VideoFrame::Builder::set_id(uint16_t id)
{
    id_ = id;
    return *this;
}

int VideoFrame::width() const
{
    return buffer_ ? buffer_->width() : 0;
}

int VideoFrame::height() const
{
    return buffer_ ? buffer_->height() : 0;
}

uint32_t VideoFrame::size() const
{
    return uint32_t(width()) * uint32_t(height());
}

} // namespace Halvoren::RTC
