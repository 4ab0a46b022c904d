/*
 * Builds the H.264 format lists for decoding and encoding, the second cut from the front of the
 * first, and creates the FFmpeg decoder and OpenH264 encoder that serve them.
 */
#include "codecs/AVCTemplateAdapters.h"

#include "codecs/FFmpegAVCDecoder.h"
#include "codecs/H264EncoderSettings.h"
#include "codecs/OpenH264Encoder.h"

namespace Halvoren {

RTC::SdpVideoFormat CreateH264Format(H264Profile profile, H264Level level, const char* packetizationMode)
{
    const auto profileLevelId = H264ProfileLevelIdToString(H264ProfileLevelId {profile, level});
    return RTC::SdpVideoFormat("H264", {{"profile-level-id", profileLevelId.value_or("")},
                                        {"level-asymmetry-allowed", "1"},
                                        {"packetization-mode", packetizationMode}});
}

std::vector<RTC::SdpVideoFormat> AVCDecoderTemplateAdapter::SupportedFormats()
{
    std::vector<RTC::SdpVideoFormat> formats;
    // The encoder keeps only the first six entries, so the 4:4:4 profile must stay last and each
    // profile must keep adding two formats.
    for (const auto profile : {H264Profile::kProfileBaseline, H264Profile::kProfileConstrainedBaseline,
                               H264Profile::kProfileMain, H264Profile::kProfilePredictiveHigh444})
        for (const char* mode : {"1", "0"})
            formats.push_back(CreateH264Format(profile, H264Level::kLevel3_1, mode));
    return formats;
}

std::unique_ptr<RTC::VideoDecoder> AVCDecoderTemplateAdapter::CreateDecoder(const RTC::SdpVideoFormat&)
{
    return std::make_unique<FFmpegAVCDecoder>();
}

std::vector<RTC::SdpVideoFormat> AVCEncoderTemplateAdapter::SupportedFormats()
{
    auto formats = AVCDecoderTemplateAdapter::SupportedFormats();
    // Three profiles in two packetization modes make six, which drops the two 4:4:4 entries at the
    // end; a change to the decoder's list needs a new count here.
    formats.resize(6);
    return formats;
}

std::unique_ptr<RTC::VideoEncoder> AVCEncoderTemplateAdapter::CreateEncoder(const RTC::SdpVideoFormat& format)
{
    H264EncoderSettings settings;
    const auto mode = format.parameters.find("packetization-mode");
    // Only an explicit "0" changes the setting; a missing parameter or another value keeps the
    // default of H264EncoderSettings.
    if (mode != format.parameters.end() && mode->second == "0")
        settings.packetization_mode = RTC::H264PacketizationMode::SingleNalUnit;
    return std::make_unique<OpenH264Encoder>(settings);
}

bool AVCEncoderTemplateAdapter::IsScalabilityModeSupported(RTC::ScalabilityMode mode)
{
    return mode == RTC::ScalabilityMode::kL1T1 || mode == RTC::ScalabilityMode::kL1T2
        || mode == RTC::ScalabilityMode::kL1T3;
}

} // namespace Halvoren
