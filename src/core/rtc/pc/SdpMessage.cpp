/*
 * Turns SDP text into a list of lines plus media sections, and writes it back with chosen lines
 * swapped. Parse splits the text first, then walks the lines in order: an m line opens a section,
 * and the a lines after it go to ReadAttribute, which files their data under that section, or
 * under the session before the first m line. The small parsers return nullopt on bad input, which
 * becomes an SdpParseError; Parse keeps the first and goes on. Line indexes stored with the parsed
 * data let a caller tell ToString which lines to replace.
 */
#include "rtc/pc/SdpMessage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace Halvoren::RTC {

namespace {

// Splits on any run of whitespace, so no word is ever empty; blank text gives an empty list, which
// callers check before indexing.
std::vector<std::string> Words(std::string_view text)
{
    std::vector<std::string> words;
    std::istringstream stream {std::string(text)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// A decimal number within [min, max], nothing else.
std::optional<long> Number(std::string_view text, long min, long max)
{
    // The digit test keeps out a minus sign, which from_chars would accept. Ten characters are
    // enough for the largest bound used here, 4294967295.
    if (text.empty() || text.size() > 10 || !std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    long value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Reading must stop exactly at the end of the text, so 96x is refused and not taken as 96; an
    // overflow shows up in status.
    if (status != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "<pt> <name>/<clock rate>[/<channels>]"
std::optional<SdpRtpMap> ParseRtpMap(const std::string& value)
{
    const auto words = Words(value);
    if (words.size() < 2)
        return std::nullopt;
    const auto pt = Number(words[0], 0, 127);
    // A slash at position 0 would mean an empty codec name.
    const size_t slash = words[1].find('/');
    if (!pt || slash == 0 || slash == std::string::npos)
        return std::nullopt;
    const std::string rest = words[1].substr(slash + 1);
    const size_t second = rest.find('/');
    // With no second slash, substr up to npos takes the whole rest. 111 opus/48000/2 gives clock
    // 48000 and 2 channels; 0 PCMU/8000 gives clock 8000 and the default of 1 channel.
    const auto clock = Number(std::string_view(rest).substr(0, second), 1, 10000000);
    const auto channels = second == std::string::npos ? std::optional<long>(1)
                                                      : Number(std::string_view(rest).substr(second + 1), 1, 255);
    if (!clock || !channels)
        return std::nullopt;
    // The trailing 0 is the line index, which ReadAttribute sets once parsing has succeeded.
    return SdpRtpMap {int(*pt), words[1].substr(0, slash), int(*clock), int(*channels), 0};
}

// "<pt>[ <parameters>]", the parameters "key=value" separated by ';' (items without '=' are ignored).
std::optional<SdpFmtp> ParseFmtp(const std::string& value)
{
    const size_t space = value.find(' ');
    // Without a space the whole value is the payload type, and text and parameters stay empty.
    const auto pt = Number(std::string_view(value).substr(0, space), 0, 127);
    if (!pt)
        return std::nullopt;
    SdpFmtp fmtp;
    fmtp.payload_type = int(*pt);
    fmtp.text = space == std::string::npos ? std::string() : value.substr(space + 1);
    std::istringstream items(fmtp.text);
    // Skipping whitespace before each item keeps blanks after a semicolon out of the keys:
    // minptime=10; useinbandfec=1 gives the keys minptime and useinbandfec. The first equals sign
    // splits, so a value may contain more of them, and a repeated key keeps its last value.
    for (std::string item; std::getline(items >> std::ws, item, ';');)
        if (const size_t eq = item.find('='); eq != std::string::npos)
            fmtp.parameters[item.substr(0, eq)] = item.substr(eq + 1);
    return fmtp;
}

std::optional<SdpSetupRole> ParseSetupRole(const std::string& value)
{
    if (value == "actpass")
        return SdpSetupRole::kActPass;
    if (value == "active")
        return SdpSetupRole::kActive;
    if (value == "passive")
        return SdpSetupRole::kPassive;
    if (value == "holdconn")
        return SdpSetupRole::kHoldConn;
    return std::nullopt;
}

std::optional<RtpTransceiverDirection> ParseDirection(const std::string& attribute)
{
    if (attribute == "sendrecv")
        return RtpTransceiverDirection::kSendRecv;
    if (attribute == "sendonly")
        return RtpTransceiverDirection::kSendOnly;
    if (attribute == "recvonly")
        return RtpTransceiverDirection::kRecvOnly;
    if (attribute == "inactive")
        return RtpTransceiverDirection::kInactive;
    return std::nullopt;
}

// Reads one 'a' line into the section it belongs to (or the session); false when the attribute is one
// the model knows and the line is malformed.
bool ReadAttribute(SdpMessage& sdp, size_t index, SdpParseError* error)
{
    // The line's section, attribute and value must already be set, as Parse does before calling.
    // These references stay valid because nothing here grows lines or sections.
    const SdpLine& line = sdp.lines[index];
    const std::string& name = line.attribute;
    const std::string& value = line.value;
    SdpMediaSection* section = line.section >= 0 ? &sdp.sections[size_t(line.section)] : nullptr;
    IceCredentials& ice = section ? section->ice : sdp.ice;
    if (name == "ice-ufrag") {
        // The first value wins, so a repeated line doesn't replace it.
        if (ice.ufrag.empty())
            ice.ufrag = value;
    } else if (name == "ice-pwd") {
        if (ice.pwd.empty())
            ice.pwd = value;
    } else if (name == "fingerprint") {
        const auto words = Words(value);
        // Algorithm and value are both required, and both are lowered so that later comparisons
        // needn't care about case.
        if (words.size() < 2)
            return FailSdpParse(error, line.text, "Invalid fingerprint.");
        (section ? section->fingerprints : sdp.fingerprints).push_back({Lower(words[0]), Lower(words[1])});
    } else if (name == "setup") {
        const auto role = ParseSetupRole(value);
        if (!role)
            return FailSdpParse(error, line.text, "Invalid setup role.");
        (section ? section->setup : sdp.setup) = *role;
    } else if (name == "group" && !section) {
        auto words = Words(value);
        // Other group kinds are passed over without an error. A second BUNDLE line replaces the
        // mids of the first.
        if (!words.empty() && words.front() == "BUNDLE")
            sdp.bundle.assign(words.begin() + 1, words.end());
    } else if (!section) {
        // The remaining attributes belong to media sections only.
    } else if (name == "mid") {
        // From this branch on section is not null, because the branch above takes the session
        // lines that got this far. New attributes that touch section belong below it.
        section->mid = value;
    } else if (const auto direction = ParseDirection(name)) {
        // The attribute's name is itself the direction, so its value is not looked at; a later
        // direction line replaces an earlier one.
        section->direction = *direction;
    } else if (name == "msid") {
        const auto words = Words(value);
        // A missing word becomes an empty string: a value of just s1 gives stream s1 with an empty
        // track id.
        section->msids.push_back({words.size() > 0 ? words[0] : std::string(), words.size() > 1 ? words[1] : std::string()});
    } else if (name == "rtpmap") {
        auto rtpmap = ParseRtpMap(value);
        if (!rtpmap)
            return FailSdpParse(error, line.text, "Invalid rtpmap.");
        // The index lets code that rewrites the SDP name this line in the map it gives ToString.
        rtpmap->line = index;
        section->rtpmaps.push_back(*rtpmap);
    } else if (name == "fmtp") {
        auto fmtp = ParseFmtp(value);
        if (!fmtp)
            return FailSdpParse(error, line.text, "Invalid fmtp.");
        fmtp->line = index;
        section->fmtps.push_back(std::move(*fmtp));
    } else if (name == "extmap") {
        // "<id>[/<direction>] <uri> …"
        const auto words = Words(value);
        // The direction suffix is cut off before the number is read, so 3/sendonly gives id 3.
        const auto id = words.empty() ? std::nullopt : Number(words[0].substr(0, words[0].find('/')), 1, 255);
        if (!id || words.size() < 2)
            return FailSdpParse(error, line.text, "Invalid extmap.");
        // Keyed by URI: if one URI appears twice, the later id stays.
        section->extensions[words[1]] = int(*id);
    } else if (name == "candidate") {
        if (!ValidIceCandidate(line.text, error))
            return false;
        // Drops the leading a=, which ValidIceCandidate accepts but the stored form leaves out.
        section->candidates.push_back(line.text.substr(2));
    }
    return true;
}

// "m=<media> <port>[/<count>] <proto> <fmt> …"
bool ReadMediaLine(SdpMediaSection& section, const SdpLine& line, SdpParseError* error)
{
    const auto words = Words(line.value);
    if (!words.empty())
        section.media = words[0];
    // Any count after the port is dropped: 5000/2 gives 5000.
    const auto port = words.size() > 1 ? Number(words[1].substr(0, words[1].find('/')), 0, 65535) : std::nullopt;
    // Four words are needed, so at least one format must follow the protocol. On failure the media
    // name may already be set, while port, protocol and formats keep their defaults.
    if (words.size() < 4 || !port)
        return FailSdpParse(error, line.text, "Expects m line.");
    section.port = int(*port);
    section.protocol = words[2];
    section.formats.assign(words.begin() + 3, words.end());
    return true;
}

} // namespace

// Returns the first entry for the payload type, or null. The pointer reaches into rtpmaps, so it
// is good only while that vector is unchanged.
const SdpRtpMap* SdpMediaSection::RtpMap(int payloadType) const
{
    const auto found = std::find_if(rtpmaps.begin(), rtpmaps.end(), [&](const auto& r) { return r.payload_type == payloadType; });
    return found == rtpmaps.end() ? nullptr : &*found;
}

// Null means no fmtp line was read for this payload type; the pointer has the same lifetime limits
// as the one from RtpMap.
const SdpFmtp* SdpMediaSection::Fmtp(int payloadType) const
{
    const auto found = std::find_if(fmtps.begin(), fmtps.end(), [&](const auto& f) { return f.payload_type == payloadType; });
    return found == fmtps.end() ? nullptr : &*found;
}

SdpMessage SdpMessage::Parse(std::string_view text)
{
    SdpMessage sdp;
    // One CRLF anywhere makes ToString use CRLF throughout, so text with mixed line ends comes
    // back uniform.
    sdp.line_ending = text.find("\r\n") != std::string_view::npos || text.empty() ? "\r\n" : "\n";
    sdp.final_line_ending = text.empty() || text.back() == '\n';
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        SdpLine line;
        line.text = std::string(text.substr(start, end - start));
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        sdp.lines.push_back(std::move(line));
        // Steps past the newline. A newline at the very end brings start to the text's size, so no
        // empty last line is added; final_line_ending remembers it instead.
        start = end + 1;
    }
    auto note = [&](const SdpParseError& problem) {
        if (!sdp.error)
            sdp.error = problem;
    };
    for (size_t i = 0; i < sdp.lines.size(); ++i) {
        SdpLine& line = sdp.lines[i];
        if (line.text.empty())
            continue;
        // Before the first m line this is -1, the session part. Empty lines skip this step and
        // keep -1 wherever they stand.
        line.section = int(sdp.sections.size()) - 1;
        if (line.text.size() < 2 || line.text[1] != '=' || line.text[0] < 'a' || line.text[0] > 'z') {
            note({line.text, "Invalid SDP line."});
            continue;
        }
        line.type = line.text[0];
        line.value = line.text.substr(2);
        SdpParseError problem;
        if (line.type == 'm') {
            // A section ends where the next begins; the last one is closed after the loop.
            if (!sdp.sections.empty())
                sdp.sections.back().end_line = i;
            line.section = int(sdp.sections.size());
            // Opened before the m line is checked, so attributes under a malformed m line still
            // land in their own section and not in the previous one.
            sdp.sections.emplace_back().first_line = i;
            if (!ReadMediaLine(sdp.sections.back(), line, &problem))
                note(problem);
        } else if (line.type == 'a') {
            const size_t colon = line.value.find(':');
            // Must come before value is cut down to the part after the colon. Without a colon, as
            // in a=sendrecv, the whole value is the name.
            line.attribute = line.value.substr(0, colon);
            line.value = colon == std::string::npos ? std::string() : line.value.substr(colon + 1);
            if (!ReadAttribute(sdp, i, &problem))
                note(problem);
        }
    }
    if (!sdp.sections.empty())
        sdp.sections.back().end_line = sdp.lines.size();
    return sdp;
}

IceCredentials SdpMessage::FirstIceCredentials() const
{
    // The two fields are filled independently, so ufrag and pwd can come from different places
    // when no single one has both.
    IceCredentials credentials = ice;
    for (const auto& section : sections) {
        if (credentials.ufrag.empty())
            credentials.ufrag = section.ice.ufrag;
        if (credentials.pwd.empty())
            credentials.pwd = section.ice.pwd;
    }
    return credentials;
}

std::vector<SdpFingerprint> SdpMessage::AllFingerprints() const
{
    std::vector<SdpFingerprint> all = fingerprints;
    for (const auto& section : sections)
        all.insert(all.end(), section.fingerprints.begin(), section.fingerprints.end());
    return all;
}

bool SdpMessage::AnnouncesSetupRole(SdpSetupRole role) const
{
    // An unset role compares unequal to every role, so sections without a setup line don't count.
    return setup == role
        || std::any_of(sections.begin(), sections.end(), [&](const auto& section) { return section.setup == role; });
}

std::string SdpMessage::ToString(const std::map<size_t, std::vector<std::string>>& replaced) const
{
    // Pointers avoid copying the lines; they refer to lines and replaced, which both outlive this
    // call.
    std::vector<const std::string*> out;
    out.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // An empty list removes the line, and several texts expand it. Keys past the last line
        // have no effect.
        if (const auto found = replaced.find(i); found != replaced.end())
            for (const auto& text : found->second)
                out.push_back(&text);
        else
            out.push_back(&lines[i].text);
    }
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        text += *out[i];
        // Decided by position in the output, so the ending stays right even when the last line was
        // removed or expanded.
        if (i + 1 < out.size() || final_line_ending)
            text += line_ending;
    }
    return text;
}

std::string FmtpText(const CodecParameterMap& parameters)
{
    std::string text;
    for (const auto& [key, value] : parameters)
        text += (text.empty() ? "" : ";") + key + "=" + value;
    return text;
}

// candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
bool ValidIceCandidate(const std::string& text, SdpParseError* error)
{
    std::string body = text;
    if (body.rfind("a=", 0) == 0)
        body.erase(0, 2);
    if (body.rfind("candidate:", 0) != 0)
        return FailSdpParse(error, text, "Expect line: candidate:<candidate-str>");
    // Skips the 10 characters of the candidate: prefix.
    const auto words = Words(body.substr(10));
    // Makes the indexes 0 to 7 used below valid; words beyond the eighth are accepted unread.
    if (words.size() < 8)
        return FailSdpParse(error, text, "Expect at least 8 fields.");
    if (!Number(words[1], 1, 256))
        return FailSdpParse(error, text, "Invalid component id");
    // Accepts all lower or all upper case, but not a mix such as Udp.
    if (words[2] != "udp" && words[2] != "UDP" && words[2] != "tcp" && words[2] != "TCP")
        return FailSdpParse(error, text, "Unsupported transport type.");
    if (!Number(words[3], 0, 4294967295L))
        return FailSdpParse(error, text, "Invalid priority");
    if (words[4].empty() || words[4].size() > 255)
        return FailSdpParse(error, text, "Invalid address");
    if (!Number(words[5], 0, 65535))
        return FailSdpParse(error, text, "Invalid port");
    if (words[6] != "typ")
        return FailSdpParse(error, text, "Expect typ");
    if (words[7] != "host" && words[7] != "srflx" && words[7] != "prflx" && words[7] != "relay")
        return FailSdpParse(error, text, "Unsupported candidate type.");
    return true;
}

} // namespace Halvoren::RTC
