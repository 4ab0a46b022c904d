#pragma once

#include "rtc/codecs/SdpAudioFormat.h"

#include <cstddef>
#include <cstdint>

namespace Halvoren::RTC {

// What an audio codec needs to be told about its format, and how it may vary its bitrate.
struct AudioCodecInfo {
    AudioCodecInfo(int sample_rate_hz, size_t num_channels, int bitrate_bps)
        : AudioCodecInfo(sample_rate_hz, num_channels, bitrate_bps, bitrate_bps, bitrate_bps)
    {
    }
    AudioCodecInfo(int sample_rate_hz, size_t num_channels, int default_bitrate_bps, int min_bitrate_bps,
                   int max_bitrate_bps)
        : sample_rate_hz(sample_rate_hz), num_channels(num_channels), default_bitrate_bps(default_bitrate_bps),
          min_bitrate_bps(min_bitrate_bps), max_bitrate_bps(max_bitrate_bps)
    {
    }
    bool operator==(const AudioCodecInfo&) const = default;
    bool HasFixedBitrate() const { return min_bitrate_bps == max_bitrate_bps; }

    int sample_rate_hz;
    size_t num_channels;
    int default_bitrate_bps;
    int min_bitrate_bps;
    int max_bitrate_bps;
    bool allow_comfort_noise = true;
    bool supports_network_adaption = false;
};

struct AudioCodecSpec {
    bool operator==(const AudioCodecSpec&) const = default;
    SdpAudioFormat format;
    AudioCodecInfo info;
};

// Ties an encoder and a decoder of one call together (unused by our codecs, kept for the interface).
class AudioCodecPairId {
public:
    static AudioCodecPairId Create();
    bool operator==(const AudioCodecPairId&) const = default;
    uint64_t NumForTesting() const { return id_; }

private:
    explicit AudioCodecPairId(uint64_t id) : id_(id) {}
    uint64_t id_;
};

} // namespace Halvoren::RTC
