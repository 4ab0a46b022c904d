#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <vector>

namespace Halvoren::RTC {

class VideoDecoder;
class VideoEncoder;

// VP8 and VP9 over GStreamer's libvpx elements (a private appsrc → encoder/decoder → appsink pipeline).
std::unique_ptr<VideoEncoder> CreateVpxEncoder(bool vp9);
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
        auto format = SdpVideoFormat::VP9Profile0();
        format.scalability_modes = {ScalabilityMode::kL1T1};
        return {format};
    }
    static std::unique_ptr<VideoEncoder> CreateEncoder(const SdpVideoFormat&) { return CreateVpxEncoder(true); }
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
