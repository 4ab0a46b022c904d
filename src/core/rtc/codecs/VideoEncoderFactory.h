#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

class VideoEncoder;

// Lists the encoders it can make (their order is the order of the offer) and makes them.
class VideoEncoderFactory {
public:
    struct CodecSupport {
        bool is_supported = false;
        bool is_power_efficient = false;
    };

    virtual ~VideoEncoderFactory() = default;
    virtual std::vector<SdpVideoFormat> GetSupportedFormats() const = 0;
    virtual std::vector<SdpVideoFormat> GetImplementations() const { return GetSupportedFormats(); }
    virtual CodecSupport QueryCodecSupport(const SdpVideoFormat& format, std::optional<std::string> scalability_mode) const;
    // Null when no encoder serves the format.
    virtual std::unique_ptr<VideoEncoder> CreateVideoEncoder(const SdpVideoFormat& format) = 0;
};

} // namespace Halvoren::RTC
