// Session-description changes on a table of offers and answers.
#include <gtest/gtest.h>

#include "core/room/RoomTestSupport.h"
#include "room/SDP.h"

namespace Halvoren::Test {
namespace {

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

const std::string kAnswer = Lines({
    "v=0",
    "o=- 1 0 IN IP4 0.0.0.0",
    "s=-",
    "t=0 0",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:1",
    "a=rtpmap:111 opus/48000/2",
});

TEST(SDPTest, OutgoingOfferGetsBundleOpusTypeAndStereo)
{
    std::string sdp = kLocalOffer;
    SDP::MungeOutgoingOffer(sdp, StreamAudioChannelLayoutStereo);
    EXPECT_NE(sdp.find("\r\na=group:BUNDLE 0 1 2\r\n"), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 9 0\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("\r\na=rtpmap:111 opus/48000/2\r\n"), std::string::npos);
    EXPECT_NE(sdp.find("\r\na=fmtp:111 minptime=10;useinbandfec=1;stereo=1;sprop-stereo=1\r\n"), std::string::npos);
    // Other lines of the old payload type stay as they were.
    EXPECT_NE(sdp.find("\r\na=rtcp-fb:63 transport-cc\r\n"), std::string::npos);
    EXPECT_EQ(sdp.substr(sdp.size() - 2), "\r\n");

    std::string mono = kLocalOffer;
    SDP::MungeOutgoingOffer(mono, StreamAudioChannelLayoutMono);
    EXPECT_EQ(mono.find("stereo=1"), std::string::npos);
}

TEST(SDPTest, SingleChangesFollowTheirRules)
{
    struct Case {
        const char* name;
        std::string input;
        std::function<void(std::string&)> change;
        std::string expected;
    };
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
             expected.replace(expected.find("a=msid:janus janusv0"), 20, "a=msid:S|u S|u|video");
             expected.replace(expected.find("a=msid:janus janusa1"), 20, "a=msid:S|u S|u|audio");
             return expected;
         }()},
        {"answer to a stereo offer gets stereo", kAnswer,
         [](std::string& answer) { SDP::MungeOutgoingAnswer(answer, kServerOffer); }, [] {
             std::string expected = kAnswer;
             expected += "a=fmtp:111 stereo=1;sprop-stereo=1;minptime=10;useinbandfec=1\r\n";
             return expected;
         }()},
        {"answer to a multi-channel-only offer unchanged", kAnswer,
         [](std::string& answer) { SDP::MungeOutgoingAnswer(answer, "m=audio\r\na=rtpmap:112 multiopus/48000/6\r\n"); },
         kAnswer},
    };
    for (const auto& c : cases) {
        std::string sdp = c.input;
        c.change(sdp);
        EXPECT_EQ(sdp, c.expected) << c.name;
    }
}

TEST(SDPTest, CodecsAreTakenFromTheFirstSectionOfEachKind)
{
    DebugLog log;
    EXPECT_EQ(SDP::FindVideoCodec(kServerOffer), VideoCodec::VP8); // rtx skipped
    EXPECT_EQ(SDP::FindAudioCodec(kServerOffer), AudioCodec::Opus);
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 96", "a=rtpmap:96 vp8/90000"})), VideoCodec::None);
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 96", "a=rtpmap:96 H264/90000"})), VideoCodec::H264);
    EXPECT_EQ(SDP::FindAudioCodec(Lines({"m=audio 9 RTP 96", "a=rtpmap:96 L16/48000/2"})), AudioCodec::LPCM);
    EXPECT_EQ(SDP::FindVideoCodec(Lines({"m=video 9 RTP 97", "a=rtpmap:97 rtx/90000"})), VideoCodec::None);
    EXPECT_TRUE(log.Contains("SDP: no video rtpmap found"));
    std::string noAudio = Lines({"m=video 9 RTP 96", "a=msid:x y", "a=rtpmap:96 VP8/90000"});
    SDP::MungeIncomingOffer(noAudio, "S");
    EXPECT_TRUE(log.Contains("SDP: no audio MSID found"));
    EXPECT_NE(noAudio.find("a=msid:S S|video"), std::string::npos);
}

} // namespace
} // namespace Halvoren::Test
