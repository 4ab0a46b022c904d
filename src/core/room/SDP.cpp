/*
 * Edits session descriptions as text and reads codecs from them. An edit parses the description,
 * collects new text in a map from line index to replacement lines and has Rewrite write the whole
 * once; the indices are those of the parsed text, so an entry that yields two lines does not shift
 * the others. The Munge functions for offers and answers combine such edits, and each step parses
 * again what the one before left. The Find functions only read and log.
 */
#include "room/SDP.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <vector>

#include "log/Logger.h"
#include "rtc/pc/SdpMessage.h"

namespace Halvoren {

namespace {

const char* kCategory = "WebRTC";

using Replaced = std::map<size_t, std::vector<std::string>>;

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Empty parts are kept, "a  b" gives "a", "" and "b", so joining the parts with the separator
// restores the text exactly.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// The text after its first space, with the space; empty when there is none.
std::string FromFirstSpace(const std::string& text)
{
    // "a=rtpmap:96 opus/48000/2" gives " opus/48000/2", ready to follow a new payload number.
    const size_t space = text.find(' ');
    return space == std::string::npos ? std::string() : text.substr(space);
}

// The first rtpmap of the description, and the first fmtp of a payload type, in the order of the text.
const RTC::SdpRtpMap* FirstRtpMap(const RTC::SdpMessage& sdp)
{
    for (const auto& section : sdp.sections)
        if (!section.rtpmaps.empty())
            return &section.rtpmaps.front();
    return nullptr;
}

const RTC::SdpFmtp* FirstFmtp(const RTC::SdpMessage& sdp, int payloadType)
{
    for (const auto& section : sdp.sections)
        if (const auto* fmtp = section.Fmtp(payloadType))
            return fmtp;
    return nullptr;
}

bool IsOpus(const RTC::SdpRtpMap& rtpmap)
{
    const std::string name = Lower(rtpmap.name);
    return name == "opus" || name == "multiopus";
}

// Writes the description again with the given lines replaced; without replacements the text stays as it came.
void Rewrite(std::string& sdp, const RTC::SdpMessage& parsed, const Replaced& replaced)
{
    if (!replaced.empty())
        sdp = parsed.ToString(replaced);
}

// Stereo Opus in an offer (plain or multi-channel framing) asks for stereo in the answer.
bool OffersStereoOpus(const std::string& offer)
{
    for (const auto& section : RTC::SdpMessage::Parse(offer).sections)
        for (const auto& rtpmap : section.rtpmaps)
            if ((rtpmap.name == "opus" || rtpmap.name == "multiopus") && rtpmap.clock_rate == 48000 && rtpmap.channels == 2)
                return true;
    return false;
}

} // namespace

// These names differ from the ones in a description: H264 is "AVC" here, while FindVideoCodec
// matches "H264". The last return catches values outside the enumeration.
const char* GetVideoCodecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::None: return "default";
    case VideoCodec::VP8: return "VP8";
    case VideoCodec::VP9: return "VP9";
    case VideoCodec::AV1: return "AV1";
    case VideoCodec::H264: return "AVC";
    case VideoCodec::H265: return "HEVC";
    }
    return "unknown";
}

const char* GetAudioCodecName(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::None: return "default";
    case AudioCodec::Opus: return "Opus";
    case AudioCodec::LPCM: return "LPCM";
    }
    return "unknown";
}

namespace SDP {

// Rebuilds the group from the mid lines in their order, so mids 0 and 1 give "a=group:BUNDLE 0 1".
// An existing BUNDLE line is replaced, whatever it listed; otherwise the group goes in before the
// first attribute. A description without attributes stays unchanged.
void CorrectBundleGroup(std::string& sdp)
{
    const auto parsed = RTC::SdpMessage::Parse(sdp);
    std::string group = "a=group:BUNDLE";
    std::optional<size_t> existing, firstAttribute;
    for (size_t i = 0; i < parsed.lines.size(); ++i) {
        const auto& line = parsed.lines[i];
        if (line.type != 'a')
            continue;
        if (!firstAttribute)
            firstAttribute = i;
        if (line.attribute == "mid")
            group += ' ' + line.value;
        else if (!existing && line.attribute == "group" && Lower(line.value).rfind("bundle", 0) == 0)
            existing = i;
    }
    if (existing)
        Rewrite(sdp, parsed, {{*existing, {group}}});
    else if (firstAttribute)
        Rewrite(sdp, parsed, {{*firstAttribute, {group, parsed.lines[*firstAttribute].text}}});
}

// Gives the Opus entry payload type 111 in three places that must agree: the format list of the
// first audio section, the rtpmap and the fmtp. "m=audio 9 UDP/TLS/RTP/SAVPF 96 0" with
// "a=rtpmap:96 OPUS/48000/2" becomes "m=audio 9 UDP/TLS/RTP/SAVPF 111 0" with "a=rtpmap:111
// OPUS/48000/2".
void CorrectAudioPayloadType(std::string& sdp)
{
    const auto parsed = RTC::SdpMessage::Parse(sdp);
    const RTC::SdpRtpMap* rtpmap = FirstRtpMap(parsed);
    // Encoding names are case-insensitive; our own offers write "OPUS".
    if (!rtpmap || !IsOpus(*rtpmap))
        return;
    const std::string newType = "111";
    Replaced replaced;
    for (const auto& section : parsed.sections) {
        if (Lower(section.media) != "audio")
            continue;
        // Only the first format changes; the rest of the line stays as written.
        std::vector<std::string> tokens = Split(parsed.lines[section.first_line].text, ' ');
        // Tokens 0 to 2 are media, port and protocol, so a line with fewer than four has no format
        // to change.
        if (tokens.size() >= 4) {
            tokens[3] = newType;
            std::string line = tokens[0];
            for (size_t i = 1; i < tokens.size(); ++i)
                line += ' ' + tokens[i];
            replaced[section.first_line] = {line};
        }
        break;
    }
    replaced[rtpmap->line] = {"a=rtpmap:" + newType + FromFirstSpace(parsed.lines[rtpmap->line].text)};
    // Looked up by the old number, which parsed still holds.
    if (const RTC::SdpFmtp* fmtp = FirstFmtp(parsed, rtpmap->payload_type))
        replaced[fmtp->line] = {"a=fmtp:" + newType + FromFirstSpace(parsed.lines[fmtp->line].text)};
    Rewrite(sdp, parsed, replaced);
}

// Names the tracks after the stream: "s1" gives "a=msid:s1 s1|audio" and "a=msid:s1 s1|video".
// StatsCollector looks up audio levels and freeze counts by the same track names, so the suffixes
// must change together. A missing kind is only logged, and the other is still replaced.
void ReplaceTrackIDs(std::string& sdp, const std::string& streamId)
{
    const auto parsed = RTC::SdpMessage::Parse(sdp);
    std::optional<size_t> audioLine, videoLine;
    for (const auto& section : parsed.sections) {
        const std::string media = Lower(section.media);
        if (media != "audio" && media != "video")
            continue;
        for (size_t i = section.first_line; i < section.end_line; ++i)
            if (parsed.lines[i].type == 'a' && parsed.lines[i].attribute == "msid")
                (media == "audio" ? audioLine : videoLine) = i;
    }
    Replaced replaced;
    if (audioLine)
        replaced[*audioLine] = {"a=msid:" + streamId + ' ' + streamId + "|audio"};
    else
        LOG(Logger::Warning, kCategory, "SDP: no audio MSID found");
    if (videoLine)
        replaced[*videoLine] = {"a=msid:" + streamId + ' ' + streamId + "|video"};
    else
        LOG(Logger::Warning, kCategory, "SDP: no video MSID found");
    Rewrite(sdp, parsed, replaced);
}

// Adds the stereo parameters to the first 48 kHz two-channel Opus entry; a description without one
// stays as it is. Parameters already present keep their value, so "stereo=0" is not overruled.
void MungeForStereoAudio(std::string& sdp)
{
    const auto parsed = RTC::SdpMessage::Parse(sdp);
    const RTC::SdpRtpMap* rtpmap = nullptr;
    for (const auto& section : parsed.sections)
        for (const auto& candidate : section.rtpmaps)
            if (!rtpmap && IsOpus(candidate) && candidate.clock_rate == 48000 && candidate.channels == 2)
                rtpmap = &candidate;
    if (!rtpmap)
        return;
    const std::string payloadType = std::to_string(rtpmap->payload_type);
    if (const RTC::SdpFmtp* fmtp = FirstFmtp(parsed, rtpmap->payload_type)) {
        // Only what is missing, so that a description changed twice keeps each parameter once.
        std::string line = parsed.lines[fmtp->line].text;
        std::vector<std::string> keys;
        for (const auto& parameter : fmtp->parameters)
            keys.push_back(Lower(parameter.first));
        // "a=fmtp:111 minptime=10" continues with ";stereo=1;sprop-stereo=1", whereas a line
        // without parameters needs one space first, unless it already ends in one.
        std::string separator = !fmtp->text.empty() ? ";" : line.back() == ' ' ? "" : " ";
        for (const char* key : {"stereo", "sprop-stereo"})
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
                line += separator + key + "=1";
                separator = ";";
            }
        Rewrite(sdp, parsed, {{fmtp->line, {line}}});
    } else {
        // The rtpmap line is replaced by itself plus a new fmtp line, which puts the parameters
        // directly behind it.
        Rewrite(sdp, parsed, {{rtpmap->line, {parsed.lines[rtpmap->line].text,
                                              "a=fmtp:" + payloadType + " stereo=1;sprop-stereo=1;minptime=10;useinbandfec=1"}}});
    }
}

void MungeOutgoingOffer(std::string& sdp, StreamAudioChannelLayout layout)
{
    CorrectBundleGroup(sdp);
    CorrectAudioPayloadType(sdp);
    // The stereo step comes after the renumbering and parses the changed text, so an fmtp line it
    // adds carries the new number.
    if (layout == StreamAudioChannelLayoutStereo) {
        LOG(Logger::Debug, kCategory, "Munging SDP for stereo audio");
        MungeForStereoAudio(sdp);
    }
}

void MungeIncomingOffer(std::string& sdp, const std::string& streamId)
{
    ReplaceTrackIDs(sdp, streamId);
}

void AnswerAsDtlsServer(std::string& answer, const std::string& offer)
{
    // Only an "actpass" offer leaves the choice of role to the answer; with a fixed role in the
    // offer, changing the answer could leave both sides waiting for the other.
    if (!RTC::SdpMessage::Parse(offer).AnnouncesSetupRole(RTC::SdpSetupRole::kActPass))
        return;
    const auto parsed = RTC::SdpMessage::Parse(answer);
    Replaced replaced;
    for (size_t i = 0; i < parsed.lines.size(); ++i)
        if (parsed.lines[i].attribute == "setup" && parsed.lines[i].value == "active")
            replaced[i] = {"a=setup:passive"};
    Rewrite(answer, parsed, replaced);
}

void MungeOutgoingAnswer(std::string& answer, const std::string& offer)
{
    // Offer and answer are checked separately: the answer must hold two-channel Opus too, or this
    // step adds nothing.
    if (OffersStereoOpus(offer))
        MungeForStereoAudio(answer);
    AnswerAsDtlsServer(answer, offer);
}

namespace {

// The first codec of the media sections of a kind, in rtpmap order; empty and not found when there is none.
std::string FirstCodec(const std::string& sdp, const char* media, bool skipRtx, bool& found)
{
    found = false;
    for (const auto& section : RTC::SdpMessage::Parse(sdp).sections) {
        if (Lower(section.media) != media)
            continue;
        for (const auto& rtpmap : section.rtpmaps) {
            // rtx carries retransmissions of another payload type and is no codec of its own.
            if (skipRtx && rtpmap.name == "rtx")
                continue;
            found = true;
            return rtpmap.name;
        }
    }
    return {};
}

} // namespace

// None stands for both a missing and an unrecognised codec; only the missing one is logged as a
// warning.
VideoCodec FindVideoCodec(const std::string& sdp)
{
    bool found = false;
    const std::string name = FirstCodec(sdp, "video", true, found);
    if (!found)
        LOG(Logger::Warning, kCategory, "SDP: no video rtpmap found");
    LOG(Logger::Debug, kCategory, "SDP video codec: %s", name.c_str());
    if (name == "VP8")
        return VideoCodec::VP8;
    if (name == "VP9")
        return VideoCodec::VP9;
    if (name == "AV1")
        return VideoCodec::AV1;
    if (name == "H264")
        return VideoCodec::H264;
    if (name == "H265")
        return VideoCodec::H265;
    return VideoCodec::None;
}

AudioCodec FindAudioCodec(const std::string& sdp)
{
    bool found = false;
    const std::string name = FirstCodec(sdp, "audio", false, found);
    if (!found)
        LOG(Logger::Warning, kCategory, "SDP: no audio rtpmap found");
    LOG(Logger::Debug, kCategory, "SDP audio codec: %s", name.c_str());
    if (name == "opus" || name == "multiopus")
        return AudioCodec::Opus;
    // L16 is the RTP name for uncompressed 16-bit linear PCM.
    if (name == "L16")
        return AudioCodec::LPCM;
    return AudioCodec::None;
}

} // namespace SDP
} // namespace Halvoren
