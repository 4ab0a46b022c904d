// The parsed model of session-description text: what it reads from each kind of line, what it refuses,
// and that it writes back exactly what it read.
#include "rtc/pc/SdpMessage.h"
#include "rtc/pc/SessionDescription.h"

#include <gtest/gtest.h>

#include <random>

using namespace Halvoren::RTC;

namespace {

// The ending follows the last line too, so the text built here ends with a line end.
std::string Lines(std::initializer_list<const char*> lines, const char* ending = "\r\n")
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + ending;
    return text;
}

// An offer the way the media server writes one, with session-level credentials and a fingerprint per
// section.
const std::string kOffer = Lines({
    "v=0",
    "o=- 1702636100913428 1 IN IP4 10.77.0.1",
    "s=VideoRoom 4101",
    "t=0 0",
    "a=group:BUNDLE 0 1 2",
    "a=ice-ufrag:Sess",
    "a=ice-pwd:SessionPassword",
    "a=msid-semantic: WMS janus",
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97",
    "c=IN IP4 10.77.0.1",
    "a=sendonly",
    "a=mid:0",
    "a=ice-ufrag:VidU",
    "a=fingerprint:sha-256 AB:CD:EF",
    "a=setup:actpass",
    "a=msid:janus janusv0",
    "a=rtpmap:96 VP8/90000",
    "a=rtpmap:97 rtx/90000",
    "a=fmtp:97 apt=96",
    "a=extmap:7/sendonly http://www.webrtc.org/experiments/rtp-hdrext/color-space",
    "a=candidate:1 1 udp 2015363327 10.77.0.1 40000 typ host",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:1",
    "a=recvonly",
    "a=rtpmap:111 opus/48000/2",
    "a=fmtp:111 minptime=10; useinbandfec=1;flag",
    "a=setup:passive",
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
    "a=mid:2",
    "a=sctp-port:5000",
});

} // namespace

// Works through one realistic offer: first the session level, then the range and main fields of
// the sections, then the details of single attributes.
TEST(SdpMessage, SectionsCarryWhatTheirLinesSay)
{
    const SdpMessage sdp = SdpMessage::Parse(kOffer);
    ASSERT_FALSE(sdp.error) << sdp.error->line << ": " << sdp.error->description;
    EXPECT_EQ(sdp.bundle, (std::vector<std::string> {"0", "1", "2"}));
    EXPECT_EQ(sdp.ice, (IceCredentials {"Sess", "SessionPassword"}));
    ASSERT_EQ(sdp.sections.size(), 3u);

    // The last two columns are indexes into sdp.lines, counted from 0, with the end one past the
    // section's last line. Eight session lines put the video's m line at 8; its 13 lines end at
    // 21, where the audio section starts. The application section has no direction line and so
    // reads as sendrecv.
    const struct {
        const char* media;
        const char* mid;
        RtpTransceiverDirection direction;
        std::vector<std::string> formats;
        size_t rtpmaps;
        size_t firstLine;
        size_t endLine;
    } sections[] = {
        {"video", "0", RtpTransceiverDirection::kSendOnly, {"96", "97"}, 2, 8, 21},
        {"audio", "1", RtpTransceiverDirection::kRecvOnly, {"111"}, 1, 21, 27},
        {"application", "2", RtpTransceiverDirection::kSendRecv, {"webrtc-datachannel"}, 0, 27, 30},
    };
    for (size_t i = 0; i < std::size(sections); ++i) {
        const auto& expected = sections[i];
        const auto& section = sdp.sections[i];
        EXPECT_EQ(section.media, expected.media) << i;
        EXPECT_EQ(section.port, 9) << i;
        EXPECT_EQ(section.mid, expected.mid) << i;
        EXPECT_EQ(section.direction, expected.direction) << i;
        EXPECT_EQ(section.formats, expected.formats) << i;
        EXPECT_EQ(section.rtpmaps.size(), expected.rtpmaps) << i;
        EXPECT_EQ(section.first_line, expected.firstLine) << i;
        EXPECT_EQ(section.end_line, expected.endLine) << i;
        EXPECT_EQ(sdp.lines[section.first_line].type, 'm') << i;
    }

    const auto& video = sdp.sections[0];
    ASSERT_EQ(video.msids.size(), 1u);
    EXPECT_EQ(video.msids[0].stream_id, "janus");
    EXPECT_EQ(video.msids[0].track_id, "janusv0");
    // The "/sendonly" after the id in the extmap line is no part of the id or of the key.
    EXPECT_EQ(video.extensions.at("http://www.webrtc.org/experiments/rtp-hdrext/color-space"), 7);
    EXPECT_EQ(video.candidates, (std::vector<std::string> {"candidate:1 1 udp 2015363327 10.77.0.1 40000 typ host"}));
    // The section holds just what its own lines say: it has a ufrag but no password, and the
    // session's password is not filled in for it.
    EXPECT_EQ(video.ice.ufrag, "VidU");
    EXPECT_EQ(video.ice.pwd, "");
    ASSERT_NE(video.Fmtp(97), nullptr);
    EXPECT_EQ(video.Fmtp(97)->parameters, (CodecParameterMap {{"apt", "96"}}));
    // A payload type without an fmtp line gives a null pointer, so callers check before they read
    // the parameters.
    EXPECT_EQ(video.Fmtp(96), nullptr);
    // An rtpmap remembers the index of its line in the whole message, not within its section,
    // which leads back to the original text.
    EXPECT_EQ(sdp.lines[video.RtpMap(97)->line].text, "a=rtpmap:97 rtx/90000");

    const auto& audio = sdp.sections[1];
    const SdpRtpMap* opus = audio.RtpMap(111);
    ASSERT_NE(opus, nullptr);
    EXPECT_EQ(opus->name, "opus");
    EXPECT_EQ(opus->clock_rate, 48000);
    EXPECT_EQ(opus->channels, 2);
    // "VP8/90000" names no channel count, which reads as one channel.
    EXPECT_EQ(video.RtpMap(96)->channels, 1);
    // Items without a value are left out; the text stays as written.
    EXPECT_EQ(audio.Fmtp(111)->parameters, (CodecParameterMap {{"minptime", "10"}, {"useinbandfec", "1"}}));
    EXPECT_EQ(audio.Fmtp(111)->text, "minptime=10; useinbandfec=1;flag");

    // Session-level values come first; fingerprints are compared in lower case.
    EXPECT_EQ(sdp.FirstIceCredentials(), (IceCredentials {"Sess", "SessionPassword"}));
    const auto fingerprints = sdp.AllFingerprints();
    ASSERT_EQ(fingerprints.size(), 1u);
    EXPECT_EQ(fingerprints[0].algorithm, "sha-256");
    EXPECT_EQ(fingerprints[0].value, "ab:cd:ef");
    EXPECT_EQ(video.setup, SdpSetupRole::kActPass);
    // The search covers more than the first section: video says actpass, and passive is found in
    // the audio section. An actpass line does not count as announcing active.
    EXPECT_TRUE(sdp.AnnouncesSetupRole(SdpSetupRole::kPassive));
    EXPECT_FALSE(sdp.AnnouncesSetupRole(SdpSetupRole::kActive));

    // Without session-level credentials, the first section's count, each value on its own.
    const SdpMessage media = SdpMessage::Parse(Lines({"m=audio 9 RTP/AVP 0", "a=ice-pwd:P1", "m=video 9 RTP/AVP 96",
                                                      "a=ice-ufrag:U2", "a=ice-pwd:P2"}));
    // The audio section has a password but no ufrag, so the pair mixes P1 from it with U2 from the
    // video section.
    EXPECT_EQ(media.FirstIceCredentials(), (IceCredentials {"U2", "P1"}));
}

// A bad line does not stop the parser: it records the error, keeps the line's text and reads on.
TEST(SdpMessage, MalformedLinesAreNamedAndLeftOutOfTheSections)
{
    // Several rows go past a numeric limit: port 70000 is above 65535, payload type 128 is above
    // 127, and the twenty-digit clock rate does not fit in 64 bits. Others leave out a field or
    // have text where a number belongs.
    const struct {
        const char* line;
        const char* description;
    } cases[] = {
        {"garbage", "Invalid SDP line."},
        {"=0", "Invalid SDP line."},
        {"V=0", "Invalid SDP line."},
        {"m=video", "Expects m line."},
        {"m=video x RTP/AVP 96", "Expects m line."},
        {"m=video 70000 RTP/AVP 96", "Expects m line."},
        {"a=rtpmap:96", "Invalid rtpmap."},
        {"a=rtpmap:128 VP8/90000", "Invalid rtpmap."},
        {"a=rtpmap:-1 VP8/90000", "Invalid rtpmap."},
        {"a=rtpmap:96 VP8", "Invalid rtpmap."},
        {"a=rtpmap:96 /90000", "Invalid rtpmap."},
        {"a=rtpmap:96 multiopus/x/6", "Invalid rtpmap."},
        {"a=rtpmap:96 opus/48000/", "Invalid rtpmap."},
        {"a=rtpmap:96 opus/99999999999999999999", "Invalid rtpmap."},
        {"a=fmtp:x apt=96", "Invalid fmtp."},
        {"a=fmtp:960 apt=96", "Invalid fmtp."},
        {"a=extmap:0 urn:x", "Invalid extmap."},
        {"a=extmap:1", "Invalid extmap."},
        {"a=fingerprint:sha-256", "Invalid fingerprint."},
        {"a=setup:sometimes", "Invalid setup role."},
        {"a=candidate:1 1 udp", "Expect at least 8 fields."},
        {"a=candidate:1 1 udp 1 1.2.3.4 99999 typ host", "Invalid port"},
    };
    for (const auto& c : cases) {
        // The line under test stands between an m line and a good rtpmap, so the checks below can
        // tell whether reading went on after it.
        const std::string text = Lines({"v=0", "m=video 9 RTP/AVP 96 97", c.line, "a=rtpmap:97 H264/90000"});
        const SdpMessage sdp = SdpMessage::Parse(text);
        ASSERT_TRUE(sdp.error) << c.line;
        // The reported line is the text as written, without its line end.
        EXPECT_EQ(sdp.error->line, c.line);
        EXPECT_EQ(sdp.error->description, c.description) << c.line;
        // The lines after it are still read, into the section they belong to, and nothing is lost.
        ASSERT_FALSE(sdp.sections.empty()) << c.line;
        EXPECT_NE(sdp.sections.back().RtpMap(97), nullptr) << c.line;
        EXPECT_EQ(sdp.ToString(), text) << c.line;
        // A complete description with such a line is refused with the same reason.
        SdpParseError error;
        // substr(5) cuts off "v=0" and its two-character line end, because the header put in front
        // brings its own v line. With the o and s lines there as well, the bad line is what
        // remains to be refused.
        EXPECT_EQ(CreateSessionDescription(SdpType::kOffer, "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\n" + text.substr(5), &error),
                  nullptr)
            << c.line;
        EXPECT_EQ(error.description, c.description) << c.line;
    }
    // The first problem is the one reported.
    const SdpMessage two = SdpMessage::Parse(Lines({"m=audio 9 RTP/AVP 0", "a=setup:x", "a=rtpmap:0"}));
    // The rtpmap without a codec is wrong as well, but it comes later and does not replace the
    // first error.
    EXPECT_EQ(two.error->description, "Invalid setup role.");
}

TEST(SdpMessage, AnyTextParsesAndWritesBackAsItCame)
{
    // Each prefix of a description, and the description with either line end or none after its last line.
    std::vector<std::string> texts = {"", "\r\n", "\n\n", Lines({"v=0", "", "s=-"}), Lines({"v=0", "s=-"}, "\n")};
    // The loop includes the full size, so the whole offer is tried too. Prefixes that would end
    // between '\r' and '\n' are left out, so a line end is cut off whole or not at all.
    for (size_t size = 0; size <= kOffer.size(); ++size)
        if (size == 0 || kOffer[size - 1] != '\r')
            texts.push_back(kOffer.substr(0, size));
    // And random bytes, with line ends among them.
    static constexpr char kAlphabet[] = "am=:/ \n0123456789abcdefxyz;\xff";
    // The fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::string text(size_t(random() % 200), ' ');
        // The alphabet's size is taken less one to leave out the terminating null. Its last
        // character, 0xff, is not valid UTF-8, so the parser also meets bytes that are not text.
        for (auto& c : text)
            c = kAlphabet[random() % (sizeof(kAlphabet) - 1)];
        texts.push_back(text);
    }
    // Many of these texts are malformed, so sdp.error is not looked at. What must hold regardless
    // is the exact round trip and section ranges that stay within the lines.
    for (const auto& text : texts) {
        const SdpMessage sdp = SdpMessage::Parse(text);
        EXPECT_EQ(sdp.ToString(), text);
        for (const auto& section : sdp.sections) {
            EXPECT_LE(section.first_line, section.end_line);
            EXPECT_LE(section.end_line, sdp.lines.size());
        }
    }
}

TEST(SdpMessage, ReplacedLinesStandWhereTheirLineStood)
{
    // The input uses bare '\n' and has none after its last line. The parser notes both facts, and
    // ToString writes by them.
    SdpMessage sdp = SdpMessage::Parse("v=0\nm=audio 9 RTP/AVP 0\na=mid:0\na=sendrecv");
    EXPECT_EQ(sdp.line_ending, "\n");
    EXPECT_FALSE(sdp.final_line_ending);
    EXPECT_EQ(sdp.ToString({{2, {"a=mid:0", "a=msid:s t"}}, {3, {}}}), "v=0\nm=audio 9 RTP/AVP 0\na=mid:0\na=msid:s t");
    sdp.line_ending = "\r\n";
    sdp.final_line_ending = true;
    // The replacements of the earlier call were not stored in the message: a=sendrecv is back.
    // Just the two fields set above have changed how the text is written.
    EXPECT_EQ(sdp.ToString({{0, {}}}), "m=audio 9 RTP/AVP 0\r\na=mid:0\r\na=sendrecv\r\n");
    // The parameters do not come out in the order given here: packetization-mode is listed second
    // and written first.
    EXPECT_EQ(FmtpText({{"profile-level-id", "42e01f"}, {"packetization-mode", "1"}}),
              "packetization-mode=1;profile-level-id=42e01f");
}
