#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <vector>

namespace Halvoren::RTC {

class VideoDecoder;
class VideoEncoder;

// VP8 and VP9 over GStreamer's libvpx elements (a private appsrc → encoder/decoder → appsink pipeline).
// highBitDepth (VP9 only): 10-bit 4:2:0 input, profile 2.
std::unique_ptr<VideoEncoder> CreateVpxEncoder(bool vp9, bool highBitDepth = false);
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
        auto profile0 = SdpVideoFormat::VP9Profile0();
        profile0.scalability_modes = {ScalabilityMode::kL1T1};
        auto profile2 = SdpVideoFormat::VP9Profile2();
        profile2.scalability_modes = {ScalabilityMode::kL1T1};
        return {profile0, profile2};
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat& format)
    {
        const auto profile = format.parameters.find("profile-id");
        return CreateVpxEncoder(true, profile != format.parameters.end() && profile->second == "2");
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
        return {SdpVideoFormat::VP9Profile0(), SdpVideoFormat::VP9Profile1(), SdpVideoFormat::VP9Profile2()};
    }
    static std::unique_ptr<VideoDecoder> CreateDecoder(const SdpVideoFormat&) { return CreateVpxDecoder(true); }
};

} // namespace Halvoren::RTC
