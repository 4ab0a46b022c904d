#pragma once

#include "rtc/video/ColorSpace.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "rtc/video/VideoRotation.h"

#include <cstdint>
#include <optional>

namespace Halvoren::RTC {

// A picture and its timing: the capture time on our monotonic clock in microseconds, the RTP
// timestamp (90 kHz) once it has been sent or received, the rotation to show it upright and its colour.
class VideoFrame {
public:
    class Builder {
    public:
        VideoFrame build();
        Builder& set_video_frame_buffer(const scoped_refptr<VideoFrameBuffer>& buffer);
        Builder& set_timestamp_ms(int64_t timestamp_ms);
        Builder& set_timestamp_us(int64_t timestamp_us);
        Builder& set_rtp_timestamp(uint32_t rtp_timestamp);
        Builder& set_timestamp_rtp(uint32_t rtp_timestamp) { return set_rtp_timestamp(rtp_timestamp); }
        Builder& set_ntp_time_ms(int64_t ntp_time_ms);
        Builder& set_rotation(VideoRotation rotation);
        Builder& set_color_space(const std::optional<ColorSpace>& color_space);
        Builder& set_color_space(const ColorSpace* color_space);
        Builder& set_id(uint16_t id);

    private:
        scoped_refptr<VideoFrameBuffer> buffer_;
        int64_t timestampUs_ = 0;
        uint32_t rtpTimestamp_ = 0;
        int64_t ntpTimeMs_ = 0;
        VideoRotation rotation_ = kVideoRotation_0;
        std::optional<ColorSpace> colorSpace_;
        uint16_t id_ = 0;
    };

    static constexpr uint16_t kNotSetId = 0;

    VideoFrame() = default;

    int width() const;
    int height() const;
    uint32_t size() const;

    uint16_t id() const { return id_; }
    void set_id(uint16_t id) { id_ = id; }

    int64_t timestamp_us() const { return timestampUs_; }
    void set_timestamp_us(int64_t timestamp_us) { timestampUs_ = timestamp_us; }
    int64_t render_time_ms() const { return timestampUs_ / 1000; }

    uint32_t rtp_timestamp() const { return rtpTimestamp_; }
    void set_rtp_timestamp(uint32_t rtp_timestamp) { rtpTimestamp_ = rtp_timestamp; }
    uint32_t timestamp() const { return rtpTimestamp_; }
    void set_timestamp(uint32_t rtp_timestamp) { rtpTimestamp_ = rtp_timestamp; }

    int64_t ntp_time_ms() const { return ntpTimeMs_; }
    void set_ntp_time_ms(int64_t ntp_time_ms) { ntpTimeMs_ = ntp_time_ms; }

    VideoRotation rotation() const { return rotation_; }
    void set_rotation(VideoRotation rotation) { rotation_ = rotation; }

    const std::optional<ColorSpace>& color_space() const { return colorSpace_; }
    void set_color_space(const std::optional<ColorSpace>& color_space) { colorSpace_ = color_space; }

    scoped_refptr<VideoFrameBuffer> video_frame_buffer() const { return buffer_; }
    void set_video_frame_buffer(const scoped_refptr<VideoFrameBuffer>& buffer) { buffer_ = buffer; }

private:
    scoped_refptr<VideoFrameBuffer> buffer_;
    int64_t timestampUs_ = 0;
    uint32_t rtpTimestamp_ = 0;
    int64_t ntpTimeMs_ = 0;
    VideoRotation rotation_ = kVideoRotation_0;
    std::optional<ColorSpace> colorSpace_;
    uint16_t id_ = kNotSetId;
};

} // namespace Halvoren::RTC
