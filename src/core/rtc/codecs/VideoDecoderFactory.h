/*
 * Declares the interface through which decoders are listed, queried and created by SDP format.
 */
#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <vector>

namespace Halvoren::RTC {

// Enough for the declarations below, but code that destroys the returned unique_ptr needs the full
// VideoDecoder type.
class VideoDecoder;

class VideoDecoderFactory {
public:
    struct CodecSupport {
        bool is_supported = false;
        bool is_power_efficient = false;
    };

    virtual ~VideoDecoderFactory() = default;
    virtual std::vector<SdpVideoFormat> GetSupportedFormats() const = 0;
    virtual CodecSupport QueryCodecSupport(const SdpVideoFormat& format, bool reference_scaling) const;
    // Null when no decoder serves the format.
    virtual std::unique_ptr<VideoDecoder> CreateVideoDecoder(const SdpVideoFormat& format) = 0;
};

} // namespace Halvoren::RTC
