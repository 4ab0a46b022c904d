#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <cstddef>
#include <string>

namespace Halvoren::RTC {

// An audio codec as SDP names it (rtpmap name, clock rate, channels, fmtp parameters).
struct SdpAudioFormat {
    SdpAudioFormat() = default;
    SdpAudioFormat(std::string name, int clockrate_hz, size_t num_channels);
    SdpAudioFormat(std::string name, int clockrate_hz, size_t num_channels, CodecParameterMap parameters);

    // Name without regard to case, clock rate and channels; parameters are not compared.
    bool Matches(const SdpAudioFormat& other) const;
    friend bool operator==(const SdpAudioFormat&, const SdpAudioFormat&);
    std::string ToString() const;

    std::string name;
    int clockrate_hz = 0;
    size_t num_channels = 0;
    CodecParameterMap parameters;
};

} // namespace Halvoren::RTC
