// Session-description changes on a table of offers and answers.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/room/RoomTestSupport.h"
#include "room/SDP.h"
#include "rtc/pc/SessionDescription.h"

namespace Halvoren::Test {
namespace {

// Ends each entry with CRLF, the last one included, so a result can be extended by plain
// appending. Any line but the first can be matched whole by a search for CRLF, the line, CRLF.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

// A local offer as our peer connection writes it for a published stream: Opus first, bundle group
// naming only some sections.
const std::string kLocalOffer = Lines({
    "v=0",
    "o=- 4015342279133384245 0 IN IP4 0.0.0.0",
    "s=-",
    "t=0 0",
    "a=ice-options:trickle",
    "a=group:BUNDLE 0 1",
    "m=audio 9 UDP/TLS/RTP/SAVPF 63 9 0",
    "c=IN IP4 0.0.0.0",
    "a=setup:actpass",
    "a=ice-ufrag:qyWbnlqvhgwnAdEEzXdxmR3Iwd2wiq5i",
    "a=ice-pwd:QnKNsgZzCHTwIlOUVbPmUh8Uee9r2cns",
    "a=rtcp-mux",
    "a=mid:0",
    "a=sendrecv",
    "a=rtpmap:63 opus/48000/2",
    "a=rtcp-fb:63 transport-cc",
    "a=fmtp:63 minptime=10;useinbandfec=1",
    "a=rtpmap:9 G722/8000",
    "a=rtpmap:0 PCMU/8000",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "c=IN IP4 0.0.0.0",
    "a=mid:1",
    "a=sendrecv",
    "a=rtpmap:96 H264/90000",
    "m=application 9 UDP/DTLS/SCTP webrtc-datachannel",
    "a=mid:2",
    "a=sctp-port:5000",
});

// An offer of the media server for a subscription, video section first.
const std::string kServerOffer = Lines({
    "v=0",
    "o=- 1702636100913428 1 IN IP4 10.77.0.1",
    "s=VideoRoom 4101",
    "t=0 0",
    "a=group:BUNDLE 0 1 2",
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97",
    "a=mid:0",
    "a=sendonly",
    "a=msid:janus janusv0",
    "a=rtpmap:97 rtx/90000",
    "a=rtpmap:96 VP8/90000",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:1",
    "a=sendonly",
    "a=msid:janus janusa0",
    "a=rtpmap:111 opus/48000/2",
    "m=audio 9 UDP/TLS/RTP/SAVPF 112",
    "a=mid:2",
    "a=msid:janus janusa1",
    "a=rtpmap:112 multiopus/48000/6",
});

// Has no fmtp line, so a change that wants stereo has to insert one. Its rtpmap is the last line,
// which puts the inserted line at the very end of the text.
const std::string kAnswer = Lines({
    "v=0",
    "o=- 1 0 IN IP4 0.0.0.0",
    "s=-",
    "t=0 0",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:1",
    "a=rtpmap:111 opus/48000/2",
});

// One call has to make several changes that depend on each other: the bundle group goes from 0 1
// to all three mids, and payload type 63 becomes 111 in the m= line, the rtpmap and the fmtp
// alike. If one of the three kept 63, the section would no longer agree with itself. The searches
// include the CRLF on both sides, so a longer line that merely contains the text does not pass.
TEST(SDPTest, OutgoingOfferGetsBundleOpusTypeAndStereo)
{
    std::string sdp = kLocalOffer;
    SDP::MungeOutgoingOffer(sdp, StreamAudioChannelLayoutStereo);
    EXPECT_NE(sdp.find("\r\na=group:BUNDLE 0 1 2\r\n"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 9 0\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("\r\na=rtpmap:111 opus/48000/2\r\n"), std::string::npos);
    // An fmtp line that is already there keeps its parameters and gets the stereo ones at its end.
    // Where there is none, a whole line is inserted with the stereo parameters first, as the table
    // in the next test shows.
    EXPECT_NE(sdp.find("\r\na=fmtp:111 minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1\r\n"), std::string::npos);
    // Other lines of the old payload type stay as they were.
    EXPECT_NE(sdp.find("\r\na=rtcp-fb:63 transport-cc\r\n"), std::string::npos);
    EXPECT_EQ(sdp.substr(sdp.size() - 2), "\r\n");

    std::string mono = kLocalOffer;
    SDP::MungeOutgoingOffer(mono, StreamAudioChannelLayoutMono);
    // This search also rules out sprop-stereo=1, which contains the same text.
    EXPECT_EQ(mono.find("stereo=1"), std::string::npos);
}

// Compares whole texts rather than searching for parts, so a case also fails when a line it does
// not mention is altered, moved or lost.
TEST(SDPTest, SingleChangesFollowTheirRules)
{
    struct Case {
        const char* name;
        std::string input;
        // Edits the text in place. Functions that take only the text are stored directly; those
        // that need a second argument, such as an ID or the offer, are wrapped in a lambda.
        std::function<void(std::string&)> change;
        std::string expected;
    };
    // The two setup cases show how the offer decides the answer's DTLS role. actpass leaves the
    // choice to the answerer, so active becomes passive in both sections, though the offer has a
    // single setup line. A passive offer needs an active answerer, so that answer must stay as it
    // is.
    const std::vector<Case> cases = {
        {"bundle inserted before first attribute", Lines({"v=0", "s=-", "a=msid-semantic:WMS", "a=mid:a"}),
         SDP::CorrectBundleGroup, Lines({"v=0", "s=-", "a=group:BUNDLE a", "a=msid-semantic:WMS", "a=mid:a"})},
        {"no attribute line: unchanged", Lines({"v=0", "s=-"}), SDP::CorrectBundleGroup, Lines({"v=0", "s=-"})},
        {"first rtpmap not Opus: unchanged", Lines({"m=video 9 RTP 96", "a=rtpmap:96 VP8/90000", "m=audio 9 RTP 63",
                                                   "a=rtpmap:63 opus/48000/2"}),
         SDP::CorrectAudioPayloadType,
         Lines({"m=video 9 RTP 96", "a=rtpmap:96 VP8/90000", "m=audio 9 RTP 63", "a=rtpmap:63 opus/48000/2"})},
        {"stereo fmtp inserted after rtpmap", Lines({"m=audio 9 RTP 111", "a=rtpmap:111 opus/48000/2", "a=ptime:20"}),
         SDP::MungeForStereoAudio,
         Lines({"m=audio 9 RTP 111", "a=rtpmap:111 opus/48000/2",
                "a=fmtp:111 stereo=1;sprop-stereo=1;minptime=10;useinbandfec=1", "a=ptime:20"})},
        {"incoming offer track IDs, last audio MSID only", kServerOffer,
         [](std::string& sdp) { SDP::MungeIncomingOffer(sdp, "S|u"); }, [] {
             std::string expected = kServerOffer;
             // 20 is the length of the searched line without its CRLF: 7 for "a=msid:", 5 for
             // "janus", a space and 7 for "janusv0". The line of janusa0 is left alone, so the
             // expected text still holds the first audio section's own MSID.
             expected.replace(expected.find("a=msid:janus janusv0"), 20, "a=msid:S|u S|u|video");
             expected.replace(expected.find("a=msid:janus janusa1"), 20, "a=msid:S|u S|u|audio");
             return expected;
         }()},
        {"answer to a stereo offer gets stereo", kAnswer,
         [](std::string& answer) { SDP::MungeOutgoingAnswer(answer, kServerOffer); }, [] {
             std::string expected = kAnswer;
             // Appending equals inserting after the rtpmap here, because that is the answer's last
             // line.
             expected += "a=fmtp:111 stereo=1;sprop-stereo=1;minptime=10;useinbandfec=1\r\n";
             return expected;
         }()},
        {"answer to a multi-channel-only offer unchanged", kAnswer,
         [](std::string& answer) { SDP::MungeOutgoingAnswer(answer, "m=audio\r\na=rtpmap:112 multiopus/48000/6\r\n"); },
         kAnswer},
        {"answer to an actpass offer takes the DTLS server role",
         Lines({"m=audio 9 RTP 111", "a=setup:active", "m=video 9 RTP 96", "a=setup:active"}),
         [](std::string& answer) { SDP::AnswerAsDtlsServer(answer, Lines({"m=audio 9 RTP 111", "a=setup:actpass"})); },
         Lines({"m=audio 9 RTP 111", "a=setup:passive", "m=video 9 RTP 96", "a=setup:passive"})},
        {"answer to a passive offer stays the DTLS client", Lines({"m=audio 9 RTP 111", "a=setup:active"}),
         [](std::string& answer) { SDP::AnswerAsDtlsServer(answer, Lines({"m=audio 9 RTP 111", "a=setup:passive"})); },
         Lines({"m=audio 9 RTP 111", "a=setup:active"})},
    };
    for (const auto& c : cases) {
        std::string sdp = c.input;
        c.change(sdp);
        EXPECT_EQ(sdp, c.expected) << c.name;
    }
}

TEST(SDPTest, CodecsAreTakenFromTheFirstSectionOfEachKind)
{
    // Has to exist before the lookups, since it holds only what is logged after it was made.
    DebugLog log;
    EXPECT_EQ(SDP::FindVideoCodec(kServerOffer), VideoCodec::VP8); // rtx skipped
    EXPECT_EQ(SDP::FindAudioCodec(kServerOffer), AudioCodec::Opus);
    // The codec name is matched with its case: lower-case vp8 is not taken for VP8.
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 96", "a=rtpmap:96 vp8/90000"})), VideoCodec::None);
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 96", "a=rtpmap:96 H264/90000"})), VideoCodec::H264);
    EXPECT_EQ(SDP::FindAudioCodec(Lines({"m=audio 9 RTP 96", "a=rtpmap:96 L16/48000/2"})), AudioCodec::LPCM);
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 97", "a=rtpmap:97 rtx/90000"})), VideoCodec::None);
    EXPECT_TRUE(log.Contains("SDP: no video rtpmap found"));
    // An offer without audio is no failure: the missing MSID is logged and the video section still
    // gets its new IDs.
    std::string noAudio = Lines({"m=video 9 RTP 96", "a=msid:x y", "a=rtpmap:96 VP8/90000"});
    SDP::MungeIncomingOffer(noAudio, "S");
    EXPECT_TRUE(log.Contains("SDP: no audio MSID found"));
    EXPECT_NE(noAudio.find("a=msid:S S|video"), std::string::npos);
}

// Descriptions recorded from the media-scenario test's own run against Janus: our publisher's offer and
// the server's answer to it, the server's offer to a subscriber and our answer to that.
std::string Fixture(const char* name)
{
    // Binary mode keeps the CRLF line ends as recorded on every platform. A file that cannot be
    // opened gives an empty string, which the caller has to check.
    std::ifstream file(std::string(HALVOREN_SDP_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Runs recorded descriptions through the same functions as the hand-written ones above, checking
// selected lines, then that the result still parses and that a second run leaves it alone.
TEST(SDPTest, RecordedDescriptionsAreChangedAsTheServerNeedsAndStillParse)
{
    struct Case {
        const char* name;
        const char* fixture;
        RTC::SdpType type;
        std::function<void(std::string&)> change;
        // Each of these must occur exactly once, so a duplicated line fails as well as a missing
        // one.
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Captured by reference in the answer case, so it has to be declared before the table and
    // outlive it.
    const std::string reference = Fixture("server-offer.sdp");
    // The mono case looks for ";stereo=1" with its semicolon because the fmtp line it expects
    // keeps sprop-stereo=1, which a search for "stereo=1" would hit.
    const Case cases[] = {
        {"publisher offer, stereo", "publisher-offer.sdp", RTC::SdpType::kOffer,
         [](std::string& sdp) { SDP::MungeOutgoingOffer(sdp, StreamAudioChannelLayoutStereo); },
         {"a=group:BUNDLE audio0 video1 application2\r\n", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n",
          "a=rtpmap:111 OPUS/48000/2\r\n", "a=fmtp:111 sprop-stereo=1;sprop-maxcapturerate=48000;stereo=1\r\n"},
         {"a=rtpmap:96 OPUS"}},
        {"publisher offer, mono", "publisher-offer.sdp", RTC::SdpType::kOffer,
         [](std::string& sdp) { SDP::MungeOutgoingOffer(sdp, StreamAudioChannelLayoutMono); },
         {"a=rtpmap:111 OPUS/48000/2\r\n", "a=fmtp:111 sprop-stereo=1;sprop-maxcapturerate=48000\r\n"},
         {";stereo=1"}},
        {"server offer to a subscriber", "server-offer.sdp", RTC::SdpType::kOffer,
         [](std::string& sdp) { SDP::MungeIncomingOffer(sdp, "5a1c|bob"); },
         {"a=msid:5a1c|bob 5a1c|bob|audio\r\n", "a=msid:5a1c|bob 5a1c|bob|video\r\n"},
         {"a=msid:janus"}},
        {"subscriber answer to a stereo offer", "subscriber-answer.sdp", RTC::SdpType::kAnswer,
         [&](std::string& sdp) { SDP::MungeOutgoingAnswer(sdp, reference); },
         {"a=fmtp:111 stereo=1;sprop-stereo=1\r\n"},
         {"a=setup:active"}},
        {"server answer is applied as it came", "server-answer.sdp", RTC::SdpType::kAnswer, [](std::string&) {}, {}, {}},
    };
    for (const auto& c : cases) {
        std::string sdp = Fixture(c.fixture);
        // Stops the test here, because the count comparisons and the searches for absent parts
        // would all hold for an empty text.
        ASSERT_FALSE(sdp.empty()) << c.fixture;
        const std::string original = sdp;
        c.change(sdp);
        for (const auto& part : c.present)
            EXPECT_EQ(CountOf(sdp, part), 1u) << c.name << ": " << part;
        for (const auto& part : c.absent)
            EXPECT_EQ(sdp.find(part), std::string::npos) << c.name << ": " << part;
        // Only lines change: the sections, candidates and fingerprints stay.
        EXPECT_EQ(CountOf(sdp, "\r\nm="), CountOf(original, "\r\nm=")) << c.name;
        EXPECT_EQ(CountOf(sdp, "a=candidate:"), CountOf(original, "a=candidate:")) << c.name;
        RTC::SdpParseError error;
        EXPECT_NE(RTC::CreateSessionDescription(c.type, sdp, &error), nullptr) << c.name << ": " << error.description;
        // Changing twice changes nothing more.
        std::string again = sdp;
        // Catches changes that add without looking first, such as a second ";stereo=1" on the same
        // fmtp line.
        c.change(again);
        EXPECT_EQ(again, sdp) << c.name;
    }
    EXPECT_EQ(SDP::FindVideoCodec(reference), VideoCodec::VP8);
    EXPECT_EQ(SDP::FindAudioCodec(reference), AudioCodec::Opus);
}

} // namespace
} // namespace Halvoren::Test
