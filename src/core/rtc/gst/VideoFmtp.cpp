/*
 * Collects every edit in one map from line index to the lines that take its place, then serialises
 * once, so indices recorded by the parser stay valid throughout.
 */
#include "rtc/gst/VideoFmtp.h"

namespace Halvoren::RTC::Gst {

std::string WithSenderFmtp(const std::string& text, const std::map<int, std::string>& fmtpByPayloadType)
{
    SdpMessage sdp = SdpMessage::Parse(text);
    std::map<size_t, std::vector<std::string>> replaced;
    for (const auto& section : sdp.sections) {
        // An empty list drops the line; payload types absent from the map keep theirs.
        for (const auto& fmtp : section.fmtps)
            if (fmtpByPayloadType.count(fmtp.payload_type))
                replaced[fmtp.line] = {};
        for (const auto& rtpmap : section.rtpmaps) {
            const auto found = fmtpByPayloadType.find(rtpmap.payload_type);
            if (found == fmtpByPayloadType.end())
                continue;
            // The entry replaces the rtpmap line itself, so its own text must come first or it
            // would be lost.
            replaced[rtpmap.line] = {sdp.lines[rtpmap.line].text};
            if (!found->second.empty())
                replaced[rtpmap.line].push_back("a=fmtp:" + std::to_string(rtpmap.payload_type) + " " + found->second);
        }
    }
    // webrtcbin's descriptions end every line with CRLF; so does what we write.
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    return sdp.ToString(replaced);
}

} // namespace Halvoren::RTC::Gst
