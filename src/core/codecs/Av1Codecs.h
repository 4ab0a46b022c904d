#pragma once

#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

class VideoDecoder;
class VideoEncoder;

// AV1 profiles 0 (4:2:0), 1 (4:4:4) and 2 (4:2:2) as offered in SDP.
std::vector<SdpVideoFormat> Av1Formats();
// The "profile" parameter of a format, 0 when absent; nothing when it is not 0, 1 or 2.
std::optional<int> Av1Profile(const SdpVideoFormat& format);

std::unique_ptr<VideoEncoder> CreateAv1Encoder(const SdpVideoFormat& format);
std::unique_ptr<VideoDecoder> CreateAv1Decoder();

// Template adapters for the video factories: AV1 encoding over libaom, decoding over dav1d.
struct LibaomAv1EncoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats();
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat& format) { return CreateAv1Encoder(format); }
    static bool IsScalabilityModeSupported(ScalabilityMode mode);
};

struct Dav1dDecoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats() { return Av1Formats(); }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return CreateAv1Decoder(); }
};

} // namespace Halvoren::RTC
