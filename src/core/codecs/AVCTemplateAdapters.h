#pragma once

#include "codecs/H264ProfileLevelId.h"
#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/SdpVideoFormat.h"

#include <memory>
#include <vector>

namespace Halvoren {

namespace RTC {
class VideoDecoder;
class VideoEncoder;
}

// "H264" with "profile-level-id", "level-asymmetry-allowed" "1" and "packetization-mode" "1" (non-interleaved)
// or "0" (single NAL unit).
RTC::SdpVideoFormat CreateH264Format(H264Profile profile, H264Level level, const char* packetizationMode);

// H.264 decoding through FFmpeg for the decoder factory.
struct AVCDecoderTemplateAdapter {
    // Baseline, Constrained Baseline, Main and Predictive High 4:4:4, each in modes 1 and 0, level 3.1.
    static std::vector<RTC::SdpVideoFormat> SupportedFormats();
    static std::unique_ptr<RTC::VideoDecoder> CreateDecoder(const RTC::SdpVideoFormat& format);
};

// H.264 encoding through openh264 for the encoder factory.
struct AVCEncoderTemplateAdapter {
    // The decoder's first six formats: openh264 has no 4:4:4.
    static std::vector<RTC::SdpVideoFormat> SupportedFormats();
    // Packetization mode "0" gives a single-NAL-unit encoder, anything else non-interleaved; the
    // format's profile and level go to the encoder's SPS.
    static std::unique_ptr<RTC::VideoEncoder> CreateEncoder(const RTC::SdpVideoFormat& format);
    // One spatial layer with one to three temporal layers.
    static bool IsScalabilityModeSupported(RTC::ScalabilityMode mode);
};

} // namespace Halvoren
