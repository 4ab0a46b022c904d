#pragma once

#include <cstdint>

namespace Halvoren {

// How a camera stream is reduced while nobody watches it; all zero: not at all.
struct VideoQualityAdaptation {
    int32_t mode = 0; // carried, not interpreted
    int32_t height = 0; // lines to scale to; 0 no scaling
    int32_t bitrate = 0; // cap in bits per second
    bool operator==(const VideoQualityAdaptation&) const = default;
};

// What a capture asks of the camera quality adapter for every frame it sends, on its frame thread.
class VideoQualityAdaptationSource {
public:
    virtual ~VideoQualityAdaptationSource() = default;
    virtual VideoQualityAdaptation GetAdaptation() = 0;
    // The bitrate of the capture's own settings; the adapter decides the cap the room gets.
    virtual void ConfigureOutboundBitRate(int32_t requested) = 0;
};

} // namespace Halvoren
