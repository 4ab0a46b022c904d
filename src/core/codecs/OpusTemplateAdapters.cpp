#include "codecs/OpusTemplateAdapters.h"

#include <algorithm>
#include <charconv>
#include <strings.h>

#include "log/Logger.h"

namespace Halvoren {
namespace {

constexpr int kRate = 48000;
constexpr int kDefaultPtimeMs = 20;
constexpr int kDefaultMinPtimeMs = 20;
constexpr int kDefaultMaxPtimeMs = 120;

bool NameIs(const RTC::SdpAudioFormat& format, const char* name)
{
    return strcasecmp(format.name.c_str(), name) == 0;
}

std::optional<std::string> Text(const RTC::SdpAudioFormat& format, const char* key)
{
    const auto found = format.parameters.find(key);
    if (found == format.parameters.end())
        return std::nullopt;
    return found->second;
}

// A whole decimal integer within the int range.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int> Integer(const RTC::SdpAudioFormat& format, const char* key)
{
    const auto text = Text(format, key);
    return text ? ParseInt(*text) : std::nullopt;
}

bool IsOne(const RTC::SdpAudioFormat& format, const char* key)
{
    return Text(format, key) == "1";
}

int FrameLengthFromPtime(const RTC::SdpAudioFormat& format)
{
    const auto ptime = Integer(format, "ptime");
    if (!ptime)
        return kDefaultPtimeMs;
    for (int length : {10, 20, 40, 60})
        if (*ptime <= length)
            return length;
    return 120;
}

int MaxPlaybackRate(const RTC::SdpAudioFormat& format)
{
    const auto rate = Integer(format, "maxplaybackrate");
    return rate && *rate >= 8000 ? std::min(*rate, kRate) : kRate;
}

std::optional<std::vector<unsigned char>> ParseChannelMapping(const std::string& text)
{
    std::vector<unsigned char> mapping;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const auto value = ParseInt(text.substr(start, comma - start));
        if (!value || *value < 0 || *value > 255)
            return std::nullopt;
        mapping.push_back(static_cast<unsigned char>(*value));
        start = comma + 1;
    }
    return mapping;
}

// The layout fmtp of a multiopus format; all three parameters are required.
struct Layout {
    int streams;
    int coupled;
    std::vector<unsigned char> mapping;
};

// The channel layout of a 48 kHz "multiopus" format; none for any other format or a broken layout.
std::optional<Layout> ParseLayout(const RTC::SdpAudioFormat& format)
{
    if (!NameIs(format, "multiopus") || format.clockrate_hz != kRate || format.num_channels > 255)
        return std::nullopt;
    const auto streams = Integer(format, "num_streams");
    const auto coupled = Integer(format, "coupled_streams");
    const auto mappingText = Text(format, "channel_mapping");
    if (!streams || !coupled || !mappingText)
        return std::nullopt;
    auto mapping = ParseChannelMapping(*mappingText);
    if (!mapping)
        return std::nullopt;
    return Layout {*streams, *coupled, std::move(*mapping)};
}

const RTC::CodecParameterMap& OpusParameters()
{
    static const RTC::CodecParameterMap parameters {{"minptime", "10"}, {"useinbandfec", "1"}};
    return parameters;
}

std::vector<RTC::SdpAudioFormat> MultiopusFormats()
{
    return {
        RTC::SdpAudioFormat("multiopus", kRate, 6,
                            {{"minptime", "10"},
                             {"useinbandfec", "1"},
                             {"channel_mapping", "0,4,1,2,3,5"},
                             {"num_streams", "4"},
                             {"coupled_streams", "2"}}),
        RTC::SdpAudioFormat("multiopus", kRate, 8,
                            {{"minptime", "10"},
                             {"useinbandfec", "1"},
                             {"channel_mapping", "0,6,1,2,3,4,5,7"},
                             {"num_streams", "5"},
                             {"coupled_streams", "3"}}),
    };
}

void AppendMultiopus(std::vector<RTC::AudioCodecSpec>* specs)
{
    for (const auto& format : MultiopusFormats()) {
        const int bitrate = format.num_channels == 6 ? 128000 : 200000;
        RTC::AudioCodecInfo info(kRate, format.num_channels, bitrate);
        info.allow_comfort_noise = false;
        info.supports_network_adaption = false;
        specs->push_back({format, info});
    }
}

// What both encoder adapters read alike from the fmtp.
template <typename Config>
void ReadEncoderParameters(const RTC::SdpAudioFormat& format, size_t channels, Config& config)
{
    config.num_channels = channels;
    config.frame_size_ms = FrameLengthFromPtime(format);
    config.max_playback_rate_hz = MaxPlaybackRate(format);
    config.fec_enabled = IsOne(format, "useinbandfec");
    config.dtx_enabled = IsOne(format, "usedtx");
    config.cbr_enabled = IsOne(format, "cbr");
    config.bitrate_bps = CalculateBitrate(config.max_playback_rate_hz, channels, Text(format, "maxaveragebitrate"));
    config.application = channels == 1 ? RTC::AudioEncoderOpusConfig::ApplicationMode::kVoip
                                       : RTC::AudioEncoderOpusConfig::ApplicationMode::kAudio;
}

RTC::AudioCodecInfo EncoderInfo(size_t channels, int bitrate, bool adaptation)
{
    RTC::AudioCodecInfo info(kRate, channels, bitrate, RTC::AudioEncoderOpusConfig::kMinBitrateBps,
                             RTC::AudioEncoderOpusConfig::kMaxBitrateBps);
    info.allow_comfort_noise = false;
    info.supports_network_adaption = adaptation;
    return info;
}

} // namespace

int CalculateBitrate(int maxPlaybackRate, size_t channels, const std::optional<std::string>& maxAverageBitrate)
{
    const int perChannel = maxPlaybackRate <= 8000 ? 12000 : maxPlaybackRate <= 16000 ? 20000 : 32000;
    const int fallback = int(channels) * perChannel;
    if (!maxAverageBitrate)
        return fallback;
    const auto asked = ParseInt(*maxAverageBitrate);
    if (!asked) {
        LOG(Logger::Warning, "Codec", "Invalid maxaveragebitrate \"%s\", using default %d", maxAverageBitrate->c_str(),
            fallback);
        return fallback;
    }
    const int used = std::clamp(*asked, RTC::AudioEncoderOpusConfig::kMinBitrateBps,
                                RTC::AudioEncoderOpusConfig::kMaxBitrateBps);
    if (used != *asked)
        LOG(Logger::Warning, "Codec", "maxaveragebitrate %d clamped to %d", *asked, used);
    return used;
}

std::vector<int> FindSupportedFrameLengths(int minFrameLengthMs, int maxFrameLengthMs)
{
    std::vector<int> lengths;
    for (int length : kANASupportedFrameLengths)
        if (length >= minFrameLengthMs && length <= maxFrameLengthMs)
            lengths.push_back(length);
    return lengths;
}

// ---- Opus

std::optional<OpusAudioDecoderTemplateAdapter::Config> OpusAudioDecoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    if (!NameIs(format, "opus") || format.clockrate_hz != kRate || format.num_channels != 2)
        return std::nullopt;
    Config config;
    const auto stereo = Text(format, "stereo");
    if (stereo == "0")
        config.channels = 1;
    else if (stereo == "1")
        config.channels = 2;
    else if (stereo)
        return std::nullopt;
    return config;
}

void OpusAudioDecoderTemplateAdapter::AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    specs->push_back({RTC::SdpAudioFormat("opus", kRate, 2, OpusParameters()), EncoderInfo(1, 64000, true)});
}

std::unique_ptr<RTC::AudioDecoder> OpusAudioDecoderTemplateAdapter::MakeAudioDecoder(
    const Config& config, std::optional<RTC::AudioCodecPairId>)
{
    LOG(Logger::Debug, "Codec", "Creating Opus %dch decoder", config.channels.value_or(2));
    return MakeAudioDecoder(config);
}

std::unique_ptr<RTC::AudioDecoder> OpusAudioDecoderTemplateAdapter::MakeAudioDecoder(const Config& config)
{
    return RTC::AudioDecoderOpusImpl::MakeAudioDecoder(size_t(config.channels.value_or(2)), config.sampleRate);
}

std::optional<OpusAudioEncoderTemplateAdapter::Config> OpusAudioEncoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    if (!NameIs(format, "opus") || format.clockrate_hz != kRate || format.num_channels != 2)
        return std::nullopt;
    Config config;
    ReadEncoderParameters(format, IsOne(format, "stereo") ? 2 : 1, config);
    config.supported_frame_lengths_ms = FindSupportedFrameLengths(Integer(format, "minptime").value_or(kDefaultMinPtimeMs),
                                                                  Integer(format, "maxptime").value_or(kDefaultMaxPtimeMs));
    if (!config.IsOk())
        return std::nullopt;
    return config;
}

void OpusAudioEncoderTemplateAdapter::AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    const RTC::SdpAudioFormat format("opus", kRate, 2, OpusParameters());
    specs->push_back({format, QueryAudioEncoder(*SdpToConfig(format))});
}

RTC::AudioCodecInfo OpusAudioEncoderTemplateAdapter::QueryAudioEncoder(const Config& config)
{
    return EncoderInfo(config.num_channels, config.bitrate_bps.value_or(0), true);
}

std::unique_ptr<RTC::AudioEncoder> OpusAudioEncoderTemplateAdapter::MakeAudioEncoder(
    const Config& config, int payloadType, std::optional<RTC::AudioCodecPairId>)
{
    if (!config.IsOk())
        return nullptr;
    LOG(Logger::Debug, "Codec", "Creating Opus %dch encoder", int(config.num_channels));
    return RTC::AudioEncoderOpusImpl::MakeAudioEncoder(config, payloadType);
}

// ---- multi-channel Opus

std::optional<MultiopusAudioDecoderTemplateAdapter::Config> MultiopusAudioDecoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    auto layout = ParseLayout(format);
    if (!layout)
        return std::nullopt;
    Config config;
    config.num_channels = int(format.num_channels);
    config.num_streams = layout->streams;
    config.coupled_streams = layout->coupled;
    config.channel_mapping = std::move(layout->mapping);
    if (!config.IsOk())
        return std::nullopt;
    return config;
}

void MultiopusAudioDecoderTemplateAdapter::AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    AppendMultiopus(specs);
}

std::unique_ptr<RTC::AudioDecoder> MultiopusAudioDecoderTemplateAdapter::MakeAudioDecoder(
    const Config& config, std::optional<RTC::AudioCodecPairId>)
{
    LOG(Logger::Debug, "Codec", "Creating Opus multichannel %dch decoder", config.num_channels);
    return RTC::AudioDecoderOpusImpl::MakeAudioDecoder(config);
}

std::optional<MultiopusAudioEncoderTemplateAdapter::Config> MultiopusAudioEncoderTemplateAdapter::SdpToConfig(
    const RTC::SdpAudioFormat& format)
{
    auto layout = ParseLayout(format);
    if (!layout)
        return std::nullopt;
    Config config;
    ReadEncoderParameters(format, format.num_channels, config);
    config.supported_frame_lengths_ms.assign(kOpusSupportedFrameLengths.begin(), kOpusSupportedFrameLengths.end());
    config.num_streams = layout->streams;
    config.coupled_streams = layout->coupled;
    config.channel_mapping = std::move(layout->mapping);
    if (!config.IsOk())
        return std::nullopt;
    return config;
}

void MultiopusAudioEncoderTemplateAdapter::AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs)
{
    AppendMultiopus(specs);
}

RTC::AudioCodecInfo MultiopusAudioEncoderTemplateAdapter::QueryAudioEncoder(const Config& config)
{
    return EncoderInfo(config.num_channels, config.bitrate_bps, false);
}

std::unique_ptr<RTC::AudioEncoder> MultiopusAudioEncoderTemplateAdapter::MakeAudioEncoder(
    const Config& config, int payloadType, std::optional<RTC::AudioCodecPairId>)
{
    if (!config.IsOk())
        return nullptr;
    LOG(Logger::Debug, "Codec", "Creating Opus multichannel %dch encoder", int(config.num_channels));
    return RTC::AudioEncoderOpusImpl::MakeAudioEncoder(config, payloadType);
}

} // namespace Halvoren
