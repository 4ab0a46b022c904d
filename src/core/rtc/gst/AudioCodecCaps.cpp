#include "rtc/gst/AudioCodecCaps.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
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

constexpr const char* kLayoutKeys[] = {"num_streams", "coupled_streams", "channel_mapping"};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "a=<attribute>:<payload type> <rest>" split in payload type and rest; false for other lines.
bool PayloadAttribute(const std::string& line, const std::string& attribute, std::string& payloadType, std::string& rest)
{
    const std::string prefix = "a=" + attribute + ":";
    const size_t space = line.find(' ');
    if (line.rfind(prefix, 0) != 0 || space == std::string::npos)
        return false;
    payloadType = line.substr(prefix.size(), space - prefix.size());
    rest = line.substr(space + 1);
    return true;
}

CodecParameterMap ParseParameters(const std::string& text)
{
    CodecParameterMap parameters;
    std::istringstream items(text);
    for (std::string item; std::getline(items >> std::ws, item, ';');)
        if (const size_t eq = item.find('='); eq != std::string::npos)
            parameters[item.substr(0, eq)] = item.substr(eq + 1);
    return parameters;
}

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

std::string WithStandardMultiopusLayouts(const std::string& sdp, const std::vector<AudioCodecSpec>& supported)
{
    const auto lines = Lines(sdp);
    const std::string ending = sdp.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string out;
    // One media section at a time: payload types are numbered per section.
    for (size_t start = 0; start < lines.size();) {
        size_t end = start + 1;
        while (end < lines.size() && lines[end].rfind("m=", 0) != 0)
            ++end;
        std::map<std::string, SdpAudioFormat> formats; // multiopus ones, by payload type
        for (size_t i = start; i < end; ++i) {
            std::string payloadType, rest;
            if (!PayloadAttribute(lines[i], "rtpmap", payloadType, rest))
                continue;
            int clockRate = 0, channels = 0;
            char name[16] = {};
            if (std::sscanf(rest.c_str(), "%15[^/]/%d/%d", name, &clockRate, &channels) == 3
                && strcasecmp(name, "multiopus") == 0 && channels > 0)
                formats.emplace(payloadType, SdpAudioFormat(name, clockRate, size_t(channels)));
        }
        for (size_t i = start; i < end; ++i) {
            std::string payloadType, rest;
            if (PayloadAttribute(lines[i], "fmtp", payloadType, rest) && formats.count(payloadType))
                formats.at(payloadType).parameters = ParseParameters(rest);
        }
        auto hasFmtp = [&](const std::string& payloadType) {
            return std::any_of(lines.begin() + long(start), lines.begin() + long(end), [&](const std::string& line) {
                std::string other, rest;
                return PayloadAttribute(line, "fmtp", other, rest) && other == payloadType;
            });
        };
        for (size_t i = start; i < end; ++i) {
            out += lines[i];
            std::string payloadType, rest;
            const bool rtpmap = PayloadAttribute(lines[i], "rtpmap", payloadType, rest);
            const bool fmtp = !rtpmap && PayloadAttribute(lines[i], "fmtp", payloadType, rest);
            const auto format = formats.find(payloadType);
            if ((rtpmap || fmtp) && format != formats.end()) {
                const SdpAudioFormat filled = WithStandardMultiopusLayout(format->second, supported);
                const std::string layout = filled == format->second ? std::string() : LayoutText(filled.parameters);
                if (fmtp && !layout.empty())
                    out += (rest.empty() ? "" : ";") + layout;
                // With no fmtp line of its own, the layout gets one after the rtpmap.
                else if (rtpmap && !layout.empty() && !hasFmtp(payloadType))
                    out += ending + "a=fmtp:" + payloadType + " " + layout;
            }
            out += ending;
        }
        start = end;
    }
    if (!sdp.empty() && sdp.back() != '\n' && !out.empty())
        out.resize(out.size() - ending.size());
    return out;
}

} // namespace Halvoren::RTC::Gst
