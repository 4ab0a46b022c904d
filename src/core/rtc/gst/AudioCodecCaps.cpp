#include "rtc/gst/AudioCodecCaps.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <strings.h>

namespace Halvoren::RTC::Gst {

namespace {

bool Is(const SdpAudioFormat& format, const char* name)
{
    return strcasecmp(format.name.c_str(), name) == 0;
}

std::string Parameter(const SdpAudioFormat& format, const char* key)
{
    const auto found = format.parameters.find(key);
    return found == format.parameters.end() ? std::string() : found->second;
}

// Caps field names and string values may hold only a safe subset; fmtp from elsewhere is refused
// rather than allowed to inject fields.
bool SafeToken(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == ',' || c == '.';
    });
}

} // namespace

std::optional<std::string> AudioElementaryCaps(const SdpAudioFormat& format)
{
    const std::string rate = std::to_string(format.clockrate_hz);
    const std::string channels = std::to_string(format.num_channels);
    if (Is(format, "opus"))
        return "audio/x-opus,channel-mapping-family=0,rate=48000,channels=" + channels;
    if (Is(format, "L16"))
        return "audio/x-raw,format=S16BE,layout=interleaved,rate=" + rate + ",channels=" + channels;
    if (Is(format, "multiopus")) {
        const std::string streams = Parameter(format, "num_streams");
        const std::string coupled = Parameter(format, "coupled_streams");
        const std::string mapping = Parameter(format, "channel_mapping");
        if (!SafeToken(streams) || !SafeToken(coupled) || !SafeToken(mapping))
            return std::nullopt;
        return "audio/x-opus,channel-mapping-family=1,rate=48000,channels=" + channels + ",stream-count=" + streams
            + ",coupled-count=" + coupled + ",channel-mapping=(int)<" + mapping + ">";
    }
    return std::nullopt;
}

std::string AudioRtpCaps(const SdpAudioFormat& format, int payloadType)
{
    std::string name = format.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    std::string caps = "application/x-rtp,media=audio,encoding-name=" + name
        + ",clock-rate=" + std::to_string(format.clockrate_hz) + ",payload=" + std::to_string(payloadType)
        + ",encoding-params=(string)" + std::to_string(format.num_channels);
    for (const auto& [key, value] : format.parameters)
        if (SafeToken(key) && SafeToken(value))
            caps += "," + key + "=(string)\"" + value + "\"";
    return caps;
}

std::string NormaliseCodecNames(const std::string& sdp)
{
    std::string out;
    out.reserve(sdp.size());
    std::istringstream lines(sdp);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("a=rtpmap:", 0) == 0) {
            const size_t name = line.find(' ');
            const size_t slash = line.find('/', name);
            if (name != std::string::npos && slash != std::string::npos) {
                const std::string encoding = line.substr(name + 1, slash - name - 1);
                if (strcasecmp(encoding.c_str(), "opus") == 0 || strcasecmp(encoding.c_str(), "multiopus") == 0)
                    std::transform(line.begin() + long(name) + 1, line.begin() + long(slash), line.begin() + long(name) + 1,
                                   [](unsigned char c) { return char(std::tolower(c)); });
            }
        }
        out += line;
        if (!lines.eof())
            out += '\n';
    }
    return out;
}

} // namespace Halvoren::RTC::Gst
