#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtc/codecs/AudioCodecInfo.h"
#include "rtc/codecs/OpusCodecs.h"

namespace Halvoren {

// The factory adapters for "opus" (mono or stereo) and "multiopus" (5.1 and 7.1): the formats we offer,
// the negotiated fmtp turned into a codec configuration, and the default bitrates. Names are compared
// without regard to case. All operations are static and hold no state.

inline constexpr std::array<int, 5> kOpusSupportedFrameLengths {10, 20, 40, 60, 120};
// The frame lengths network adaptation may choose among.
inline constexpr std::array<int, 4> kANASupportedFrameLengths {20, 40, 60, 120};

// Default per channel by the remote's maximum playback rate, or "maxaveragebitrate" clamped to the
// Opus range; an unreadable value falls back to the default with a warning.
int CalculateBitrate(int maxPlaybackRate, size_t channels, const std::optional<std::string>& maxAverageBitrate);
// The network-adaptation frame lengths between minptime and maxptime, both included.
std::vector<int> FindSupportedFrameLengths(int minFrameLengthMs, int maxFrameLengthMs);

struct OpusAudioDecoderTemplateAdapter {
    struct Config {
        int sampleRate = 48000;
        std::optional<int> channels;
    };
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs);
    static std::unique_ptr<RTC::AudioDecoder> MakeAudioDecoder(const Config& config,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
    static std::unique_ptr<RTC::AudioDecoder> MakeAudioDecoder(const Config& config);
};

struct OpusAudioEncoderTemplateAdapter {
    using Config = RTC::AudioEncoderOpusConfig;
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs);
    static RTC::AudioCodecInfo QueryAudioEncoder(const Config& config);
    static std::unique_ptr<RTC::AudioEncoder> MakeAudioEncoder(const Config& config, int payloadType,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
};

struct MultiopusAudioDecoderTemplateAdapter {
    using Config = RTC::AudioDecoderMultiChannelOpusConfig;
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedDecoders(std::vector<RTC::AudioCodecSpec>* specs);
    static std::unique_ptr<RTC::AudioDecoder> MakeAudioDecoder(const Config& config,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
};

struct MultiopusAudioEncoderTemplateAdapter {
    using Config = RTC::AudioEncoderMultiChannelOpusConfig;
    static std::optional<Config> SdpToConfig(const RTC::SdpAudioFormat& format);
    static void AppendSupportedEncoders(std::vector<RTC::AudioCodecSpec>* specs);
    static RTC::AudioCodecInfo QueryAudioEncoder(const Config& config);
    static std::unique_ptr<RTC::AudioEncoder> MakeAudioEncoder(const Config& config, int payloadType,
                                                               std::optional<RTC::AudioCodecPairId> codecPair);
};

} // namespace Halvoren
