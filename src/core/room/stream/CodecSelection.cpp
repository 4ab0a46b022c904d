#include "room/stream/CodecSelection.h"

#include <optional>

#include "audio/AudioUtils.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const char* kCategory = "Codec";

std::string ParametersText(const std::map<std::string, std::string>& parameters)
{
    std::string text;
    for (const auto& [key, value] : parameters)
        text += key + "=" + value + " ";
    return text;
}

// What a video codec is matched on: the capability's name and, for some, one format parameter.
struct VideoMatch {
    const char* name;
    std::optional<std::string> parameter;
    std::string expected;
    std::string line;
};

std::optional<VideoMatch> VideoMatchFor(VideoCodec codec, StreamPixelFormat pixelFormat)
{
    switch (codec) {
    case VideoCodec::VP8:
        return VideoMatch {"VP8", std::nullopt, "", "Selecting VP8 encoder"};
    case VideoCodec::VP9: {
        const auto profile = GetVP9ProfileString(pixelFormat);
        return VideoMatch {"VP9", "profile-id", profile, "Selecting VP9 profile " + profile + " encoder"};
    }
    case VideoCodec::AV1: {
        const auto profile = GetAV1ProfileString(pixelFormat);
        return VideoMatch {"AV1", "profile", profile, "Selecting AV1 profile " + profile + " encoder"};
    }
    case VideoCodec::H264: {
        const auto id = GetAVCProfileLevelIDString(pixelFormat);
        return VideoMatch {"H264", "profile-level-id", id, "Selecting AVC encoder with profile and level ID " + id};
    }
    case VideoCodec::H265: {
        const auto id = GetHEVCProfileIDString(pixelFormat);
        return VideoMatch {"H265", "profile-id", id, "Selecting HEVC encoder with profile ID " + id};
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::string GetVP9ProfileString(StreamPixelFormat pixelFormat)
{
    switch (pixelFormat) {
    case kStreamPixelFormat8Bit422:
    case kStreamPixelFormat8Bit444:
        return "1";
    case kStreamPixelFormat10Bit420:
        return "2";
    case kStreamPixelFormat10Bit422:
    case kStreamPixelFormat10Bit444:
        return "3";
    default:
        return "0";
    }
}

std::string GetAV1ProfileString(StreamPixelFormat pixelFormat)
{
    switch (pixelFormat) {
    case kStreamPixelFormat8Bit422:
    case kStreamPixelFormat10Bit422:
        return "2";
    case kStreamPixelFormat8Bit444:
    case kStreamPixelFormat10Bit444:
        return "1";
    default:
        return "0";
    }
}

std::string GetAVCProfileLevelIDString(StreamPixelFormat)
{
    return "42e01f";
}

std::string GetHEVCProfileIDString(StreamPixelFormat)
{
    return "";
}

namespace CodecSelection {

std::vector<RTC::RtpCodecCapability> MatchVideo(const std::vector<RTC::RtpCodecCapability>& capabilities, VideoCodec codec,
                                                StreamPixelFormat pixelFormat)
{
    const auto match = VideoMatchFor(codec, pixelFormat);
    std::vector<RTC::RtpCodecCapability> selection;
    for (const auto& capability : capabilities) {
        LOG(Logger::Debug, kCategory, "Found video codec: %s %s", capability.name.c_str(),
            ParametersText(capability.parameters).c_str());
        if (!match || capability.name != match->name)
            continue;
        if (match->parameter) {
            const auto it = capability.parameters.find(*match->parameter);
            if (it == capability.parameters.end() || it->second != match->expected)
                continue;
        }
        LOG(Logger::Info, kCategory, "%s", match->line.c_str());
        selection.push_back(capability);
    }
    return selection;
}

std::vector<RTC::RtpCodecCapability> MatchAudio(const std::vector<RTC::RtpCodecCapability>& capabilities, AudioCodec codec,
                                                StreamAudioSampleRate sampleRate, StreamAudioChannelLayout channelLayout)
{
    const int rate = sampleRate == StreamAudioSampleRateNone ? 48000 : static_cast<int>(sampleRate);
    int channels = AudioUtils::GetChannelCountForLayout(channelLayout);
    if (channels <= 0)
        channels = 2;
    std::vector<RTC::RtpCodecCapability> selection;
    for (const auto& capability : capabilities) {
        LOG(Logger::Debug, kCategory, "Found audio codec: %s %dHz %dch %s", capability.name.c_str(),
            capability.clock_rate.value_or(0), capability.num_channels.value_or(0),
            ParametersText(capability.parameters).c_str());
        const auto channelsMatch = [&] { return !capability.num_channels || *capability.num_channels == channels; };
        std::string line;
        if (codec == AudioCodec::Opus && channels <= 2 && capability.name == "opus") {
            line = "Selecting Opus encoder";
        } else if (codec == AudioCodec::Opus && channels > 2 && capability.name == "multiopus" && channelsMatch()) {
            line = "Selecting Opus multichannel encoder";
        } else if (codec == AudioCodec::LPCM && capability.name == "L16" && channelsMatch() &&
                   (!capability.clock_rate || *capability.clock_rate == rate)) {
            line = "Selecting LPCM encoder";
            if (capability.clock_rate)
                line += " " + std::to_string(*capability.clock_rate) + "Hz";
            if (capability.num_channels)
                line += " " + std::to_string(*capability.num_channels) + "ch";
        } else {
            continue;
        }
        LOG(Logger::Info, kCategory, "%s", line.c_str());
        selection.push_back(capability);
    }
    return selection;
}

} // namespace CodecSelection
} // namespace Halvoren
