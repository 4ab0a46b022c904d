#pragma once

#include "rtc/codecs/ScalabilityMode.h"

#include <map>
#include <string>
#include <vector>

namespace Halvoren::RTC {

using CodecParameterMap = std::map<std::string, std::string>;

// A video codec as SDP names it: the encoding name, its fmtp parameters and the scalability modes the
// local encoder can produce (never signalled).
struct SdpVideoFormat {
    SdpVideoFormat() = default;
    explicit SdpVideoFormat(std::string name);
    SdpVideoFormat(std::string name, CodecParameterMap parameters);
    SdpVideoFormat(std::string name, CodecParameterMap parameters, std::vector<ScalabilityMode> scalability_modes);

    // Same codec: names equal without regard to case and the parameters that select the bitstream
    // (H.264 profile and packetisation mode, VP9 profile, AV1 profile) agree.
    bool IsSameCodec(const SdpVideoFormat& other) const;
    bool IsCodecInList(const std::vector<SdpVideoFormat>& formats) const;
    std::string ToString() const;

    // Name and parameters; the scalability modes are not compared.
    friend bool operator==(const SdpVideoFormat& a, const SdpVideoFormat& b)
    {
        return a.name == b.name && a.parameters == b.parameters;
    }

    static SdpVideoFormat VP8();
    static SdpVideoFormat VP9Profile0();
    static SdpVideoFormat VP9Profile1();
    static SdpVideoFormat VP9Profile2();
    static SdpVideoFormat VP9Profile3();
    static SdpVideoFormat AV1Profile0();
    static SdpVideoFormat AV1Profile1();

    std::string name;
    CodecParameterMap parameters;
    std::vector<ScalabilityMode> scalability_modes;
};

// The entry of the list that is the same codec as the format, preferring exact parameter matches.
const SdpVideoFormat* FuzzyMatchSdpVideoFormat(const std::vector<SdpVideoFormat>& supported,
                                               const SdpVideoFormat& format);

} // namespace Halvoren::RTC
