#pragma once

#include "rtc/codecs/SdpVideoFormat.h"
#include "rtc/pc/RtpParameters.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Halvoren::RTC {

struct SdpParseError {
    std::string line;        // the offending line
    std::string description; // what is wrong with it
};

// Fills in the error, where the caller asked for one, and returns false for the caller to pass on.
inline bool FailSdpParse(SdpParseError* error, const std::string& line, const std::string& description)
{
    if (error) {
        error->line = line;
        error->description = description;
    }
    return false;
}

// The ICE credentials of a description or of one of its sections.
struct IceCredentials {
    std::string ufrag;
    std::string pwd;
    bool operator==(const IceCredentials&) const = default;
};

// The DTLS role an a=setup attribute announces.
enum class SdpSetupRole { kActPass, kActive, kPassive, kHoldConn };

struct SdpFingerprint {
    std::string algorithm; // "sha-256", lower case
    std::string value;     // "ab:cd:…", lower case
};

// One line of the text, as the model understood it. A line of a known attribute that is malformed keeps
// its kind and name but adds nothing to the sections.
struct SdpLine {
    std::string text;      // without the line end
    char type = 0;         // 'v', 'o', 'm', 'a', …; 0 for an empty or unreadable line
    std::string attribute; // for 'a' lines: the name before ':'
    std::string value;     // after "x=" or after "a=name:"
    int section = -1;      // index of the media section it belongs to; -1 for the session part
};

struct SdpRtpMap {
    int payload_type = -1;
    std::string name; // as written: "opus", "VP8", "rtx"
    int clock_rate = 0;
    int channels = 1;
    size_t line = 0;
};

struct SdpFmtp {
    int payload_type = -1;
    std::string text; // everything after the payload type, as written
    CodecParameterMap parameters;
    size_t line = 0;
};

struct SdpMsid {
    std::string stream_id;
    std::string track_id;
};

struct SdpMediaSection {
    std::string media; // "audio", "video", "application"
    int port = 0;
    std::string protocol;
    std::vector<std::string> formats; // the m-line's format list
    std::string mid;
    RtpTransceiverDirection direction = RtpTransceiverDirection::kSendRecv;
    std::vector<SdpMsid> msids;
    std::vector<SdpRtpMap> rtpmaps; // in their order in the text
    std::vector<SdpFmtp> fmtps;
    std::map<std::string, int> extensions; // header extension URI → id
    IceCredentials ice;
    std::vector<SdpFingerprint> fingerprints;
    std::optional<SdpSetupRole> setup;
    std::vector<std::string> candidates; // "candidate:…", without "a="
    size_t first_line = 0;               // the m= line
    size_t end_line = 0;                 // one past its last line

    const SdpRtpMap* RtpMap(int payloadType) const;
    const SdpFmtp* Fmtp(int payloadType) const;
};

// The parsed text of a session description: every place that reads SDP reads this model, and the
// places that rewrite SDP find their lines through it. Parsing never fails as a whole: lines it does not
// know are kept as they are, a malformed line of a kind it knows is kept as text and left out of the
// sections, and the first such line is the error. Fragments without v=/o=/s= parse; whether a text is a
// complete description is for CreateSessionDescription to say.
struct SdpMessage {
    static SdpMessage Parse(std::string_view text);

    std::vector<SdpLine> lines;
    std::vector<SdpMediaSection> sections;
    IceCredentials ice; // session level
    std::vector<SdpFingerprint> fingerprints;
    std::optional<SdpSetupRole> setup;
    std::vector<std::string> bundle; // the mids of a=group:BUNDLE
    std::optional<SdpParseError> error;
    // What ToString writes: the line end of the text ("\r\n" when it has any) and whether the last line had one.
    std::string line_ending = "\r\n";
    bool final_line_ending = true;

    // The first ufrag and the first password of the description, session level before the sections.
    IceCredentials FirstIceCredentials() const;
    // The fingerprints of the session and of every section.
    std::vector<SdpFingerprint> AllFingerprints() const;
    // True when the session or any section announces this role.
    bool AnnouncesSetupRole(SdpSetupRole role) const;

    // The text again, with the lines in replaced standing in for the line of their index (none removes it).
    std::string ToString(const std::map<size_t, std::vector<std::string>>& replaced = {}) const;
};

// "key=value;key=value" of an fmtp attribute, in the map's order.
std::string FmtpText(const CodecParameterMap& parameters);

// An ICE candidate attribute, "candidate:…" with or without "a="; false with the error filled otherwise.
bool ValidIceCandidate(const std::string& text, SdpParseError* error);

} // namespace Halvoren::RTC
