#pragma once

#include "video/WebRTCVideoFrameProcessor.h"

namespace Halvoren {

// Mirrors a local camera picture horizontally for the self view. Always answers 8-bit 4:2:0.
class VideoMirrorer : public WebRTCVideoFrameProcessor {
public:
    RTC::VideoFrame ProcessFrame(const RTC::VideoFrame& frame) override;
};

} // namespace Halvoren
