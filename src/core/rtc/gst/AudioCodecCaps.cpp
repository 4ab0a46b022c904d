#include "rtc/gst/AudioCodecCaps.h"

#include "rtc/pc/SdpMessage.h"

#include <algorithm>
#include <cctype>
#include <map>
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

constexpr const char* kLayoutKeys[] = {"num_streams", "coupled_streams", "channel_mapping"};

std::string LayoutText(const CodecParameterMap& parameters)
{
    std::string text;
    for (const char* key : kLayoutKeys)
        if (const auto found = parameters.find(key); found != parameters.end())
            text += std::string(text.empty() ? "" : ";") + key + "=" + found->second;
    return text;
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

std::string NormaliseCodecNames(const std::string& text)
{
    const SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    for (const auto& section : sdp.sections)
        for (const auto& rtpmap : section.rtpmaps) {
            if (strcasecmp(rtpmap.name.c_str(), "opus") != 0 && strcasecmp(rtpmap.name.c_str(), "multiopus") != 0)
                continue;
            std::string line = sdp.lines[rtpmap.line].text;
            const size_t name = line.find(rtpmap.name, line.find(' '));
            std::transform(line.begin() + long(name), line.begin() + long(name + rtpmap.name.size()), line.begin() + long(name),
                           [](unsigned char c) { return char(std::tolower(c)); });
            replaced[rtpmap.line] = {line};
        }
    return replaced.empty() ? text : sdp.ToString(replaced);
}

SdpAudioFormat WithStandardMultiopusLayout(SdpAudioFormat format, const std::vector<AudioCodecSpec>& supported)
{
    if (!Is(format, "multiopus"))
        return format;
    // Half a layout is a broken one; the decoder refuses it rather than guessing the rest.
    for (const char* key : kLayoutKeys)
        if (format.parameters.count(key))
            return format;
    for (const auto& spec : supported) {
        if (!Is(spec.format, "multiopus") || spec.format.clockrate_hz != format.clockrate_hz
            || spec.format.num_channels != format.num_channels)
            continue;
        for (const char* key : kLayoutKeys)
            if (const auto found = spec.format.parameters.find(key); found != spec.format.parameters.end())
                format.parameters[key] = found->second;
        break;
    }
    return format;
}

std::string WithStandardMultiopusLayouts(const std::string& text, const std::vector<AudioCodecSpec>& supported)
{
    const SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    // One media section at a time: payload types are numbered per section.
    for (const auto& section : sdp.sections)
        for (const auto& rtpmap : section.rtpmaps) {
            if (strcasecmp(rtpmap.name.c_str(), "multiopus") != 0)
                continue;
            const SdpFmtp* fmtp = section.Fmtp(rtpmap.payload_type);
            SdpAudioFormat format(rtpmap.name, rtpmap.clock_rate, size_t(rtpmap.channels),
                                  fmtp ? fmtp->parameters : CodecParameterMap());
            const SdpAudioFormat filled = WithStandardMultiopusLayout(format, supported);
            if (filled == format)
                continue;
            const std::string layout = LayoutText(filled.parameters);
            if (fmtp) {
                const std::string& line = sdp.lines[fmtp->line].text;
                const char* separator = !fmtp->text.empty() ? ";" : line.back() == ' ' ? "" : " ";
                replaced[fmtp->line] = {line + separator + layout};
            }
            // With no fmtp line of its own, the layout gets one after the rtpmap.
            else
                replaced[rtpmap.line] = {sdp.lines[rtpmap.line].text,
                                         "a=fmtp:" + std::to_string(rtpmap.payload_type) + " " + layout};
        }
    return replaced.empty() ? text : sdp.ToString(replaced);
}

} // namespace Halvoren::RTC::Gst
