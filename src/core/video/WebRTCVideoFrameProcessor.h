#pragma once

namespace Halvoren {

namespace RTC {
class VideoFrame;
}

// A per-frame processor that a capture runs its frames through: returns a new, processed frame; the
// input is unchanged.
class WebRTCVideoFrameProcessor {
public:
    virtual ~WebRTCVideoFrameProcessor() = default;
    virtual RTC::VideoFrame ProcessFrame(const RTC::VideoFrame& frame) = 0;
};

} // namespace Halvoren
