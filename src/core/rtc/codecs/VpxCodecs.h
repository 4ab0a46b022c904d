#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <vector>

namespace Halvoren::RTC {

class VideoDecoder;
class VideoEncoder;

// VP8 and VP9 over GStreamer's libvpx elements (a private appsrc → encoder/decoder → appsink pipeline).
// VP9 only: highBitDepth makes 10-bit pictures and fullChroma 4:4:4 ones (4:2:2 sources are widened),
// which gives profile 0 (neither), 1 (4:4:4), 2 (10-bit) or 3 (both).
std::unique_ptr<VideoEncoder> CreateVpxEncoder(bool vp9, bool highBitDepth = false, bool fullChroma = false);
std::unique_ptr<VideoDecoder> CreateVpxDecoder(bool vp9);

struct LibvpxVp8EncoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats()
    {
        return {SdpVideoFormat("VP8", {}, {ScalabilityMode::kL1T1, ScalabilityMode::kL1T2, ScalabilityMode::kL1T3})};
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat&) { return CreateVpxEncoder(false); }
    static bool IsScalabilityModeSupported(ScalabilityMode mode) { return mode == ScalabilityMode::kL1T1; }
};

struct LibvpxVp9EncoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats()
    {
        std::vector<SdpVideoFormat> formats = {SdpVideoFormat::VP9Profile0(), SdpVideoFormat::VP9Profile1(),
                                               SdpVideoFormat::VP9Profile2(), SdpVideoFormat::VP9Profile3()};
        for (auto& format : formats)
            format.scalability_modes = {ScalabilityMode::kL1T1};
        return formats;
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat& format)
    {
        const auto found = format.parameters.find("profile-id");
        const std::string profile = found == format.parameters.end() ? "0" : found->second;
        return CreateVpxEncoder(true, profile == "2" || profile == "3", profile == "1" || profile == "3");
    }
    static bool IsScalabilityModeSupported(ScalabilityMode mode) { return mode == ScalabilityMode::kL1T1; }
};

struct LibvpxVp8DecoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats() { return {SdpVideoFormat::VP8()}; }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return CreateVpxDecoder(false); }
};

struct LibvpxVp9DecoderTemplateAdapter {
    static std::vector<SdpVideoFormat> SupportedFormats()
    {
        return {SdpVideoFormat::VP9Profile0(), SdpVideoFormat::VP9Profile1(), SdpVideoFormat::VP9Profile2(),
                SdpVideoFormat::VP9Profile3()};
    }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return CreateVpxDecoder(true); }
};

} // namespace Halvoren::RTC
