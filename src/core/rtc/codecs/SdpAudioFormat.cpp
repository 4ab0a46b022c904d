/*
 * Builds, compares and prints audio formats as SDP describes them, with the codec name compared
 * without regard to case.
 */
#include "rtc/codecs/SdpAudioFormat.h"

#include <strings.h>

namespace Halvoren::RTC {

SdpAudioFormat::SdpAudioFormat(std::string name, int clockrate_hz, size_t num_channels)
    : name(std::move(name)), clockrate_hz(clockrate_hz), num_channels(num_channels)
{
}

SdpAudioFormat::SdpAudioFormat(std::string name, int clockrate_hz, size_t num_channels,
                               CodecParameterMap parameters)
    : name(std::move(name)), clockrate_hz(clockrate_hz), num_channels(num_channels),
      parameters(std::move(parameters))
{
}

bool SdpAudioFormat::Matches(const SdpAudioFormat& other) const
{
    // Parameters are left out here, unlike in operator==: opus/48000/2 matches OPUS/48000/2
    // whatever parameters either carries, but the two are equal only if the parameters are too.
    return strcasecmp(name.c_str(), other.name.c_str()) == 0 && clockrate_hz == other.clockrate_hz
        && num_channels == other.num_channels;
}

bool operator==(const SdpAudioFormat& a, const SdpAudioFormat& b)
{
    return strcasecmp(a.name.c_str(), b.name.c_str()) == 0 && a.clockrate_hz == b.clockrate_hz
        && a.num_channels == b.num_channels && a.parameters == b.parameters;
}

std::string SdpAudioFormat::ToString() const
{
    std::string text = name + "/" + std::to_string(clockrate_hz) + "/" + std::to_string(num_channels);
    // Each parameter is appended after a semicolon, for example opus/48000/2;useinbandfec=1;
    // without parameters the text ends at the channel count.
    for (const auto& [key, value] : parameters)
        text += ";" + key + "=" + value;
    return text;
}

} // namespace Halvoren::RTC
