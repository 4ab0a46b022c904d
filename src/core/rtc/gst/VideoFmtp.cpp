#include "rtc/gst/VideoFmtp.h"

#include <optional>
#include <sstream>

namespace Halvoren::RTC::Gst {

namespace {

// The payload type of an "a=rtpmap:" or "a=fmtp:" line.
std::optional<int> PayloadTypeOf(const std::string& line, const std::string& prefix)
{
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    int pt = 0;
    size_t i = prefix.size();
    for (; i < line.size() && i < prefix.size() + 3 && line[i] >= '0' && line[i] <= '9'; ++i)
        pt = pt * 10 + (line[i] - '0');
    if (i == prefix.size() || i >= line.size() || line[i] != ' ')
        return std::nullopt;
    return pt;
}

} // namespace

std::string FmtpText(const CodecParameterMap& parameters)
{
    std::string text;
    for (const auto& [key, value] : parameters)
        text += (text.empty() ? "" : ";") + key + "=" + value;
    return text;
}

std::string WithSenderFmtp(const std::string& sdp, const std::map<int, std::string>& fmtpByPayloadType)
{
    std::string out;
    out.reserve(sdp.size());
    std::istringstream lines(sdp);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (const auto pt = PayloadTypeOf(line, "a=fmtp:"); pt && fmtpByPayloadType.count(*pt))
            continue;
        out += line + "\r\n";
        if (const auto pt = PayloadTypeOf(line, "a=rtpmap:"); pt && fmtpByPayloadType.count(*pt)) {
            const std::string& fmtp = fmtpByPayloadType.at(*pt);
            if (!fmtp.empty())
                out += "a=fmtp:" + std::to_string(*pt) + " " + fmtp + "\r\n";
        }
    }
    return out;
}

} // namespace Halvoren::RTC::Gst
