// A real Janus accepts a publisher of each codec we offer: the test joins a video room, publishes one
// track narrowed to the row's codec, and checks the answer and that Janus receives media. Runs inside
// a network namespace of its own (Janus never gathers loopback candidates).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <strings.h>

#include "codecs/AudioCodecFactories.h"
#include "codecs/VideoCodecFactories.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/PeerConnectionInterface.h"
#include "rtc/base/RefCountedObject.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"
#include "support/AudioTone.h"
#include "support/DescriptionObservers.h"
#include "support/JanusPeer.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"
#include "support/JanusSignalling.h"
#include "support/VideoPattern.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::RTC;
using Halvoren::Test::DescriptionApplied;
using Halvoren::Test::DescriptionCreated;
using Halvoren::Test::StatsWaiter;
using Halvoren::Test::WaitFor;
using json = nlohmann::json;

namespace {

// Limits each single wait, not the whole test.
constexpr int kTimeoutMs = 20000;
// Created once for the suite and joined by every row.
constexpr int kRoom = 4242;

// The formats a publisher may use: one row per codec, the transceiver narrowed to it.
struct PublishCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* label;
    MediaType kind;
    const char* name;
    int clockRate;
    // Left empty for video, where the channel count is not compared.
    std::optional<int> channels;
    // SDP omits the count for a single channel, hence L16/48000 for mono but opus/48000/2.
    const char* answerRtpmap; // as it must appear in Janus's answer
    const char* fmtp = nullptr; // picks one of several formats of the same name
};

// The six H.264 rows are three profiles in two packetization modes. The last test of this file
// fails if the encoder factory offers an H.264 format without a row here.
const PublishCase kCases[] = {
    {"Opus", MediaType::AUDIO, "opus", 48000, 2, "opus/48000/2"},
    {"MultiOpus51", MediaType::AUDIO, "multiopus", 48000, 6, "multiopus/48000/6"},
    {"L16Mono48k", MediaType::AUDIO, "L16", 48000, 1, "L16/48000"},
    {"VP8", MediaType::VIDEO, "VP8", 90000, std::nullopt, "VP8/90000"},
    {"VP9", MediaType::VIDEO, "VP9", 90000, std::nullopt, "VP9/90000", "profile-id=0"},
    {"H264ConstrainedBaseline", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42e01f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264Baseline", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42001f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264Main", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=4d001f;level-asymmetry-allowed=1;packetization-mode=1"},
    {"H264ConstrainedBaselineMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42e01f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"H264BaselineMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=42001f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"H264MainMode0", MediaType::VIDEO, "H264", 90000, std::nullopt, "H264/90000",
     "profile-level-id=4d001f;level-asymmetry-allowed=1;packetization-mode=0"},
    {"AV1", MediaType::VIDEO, "AV1", 90000, std::nullopt, "AV1/90000", "level-idx=5;profile=0;tier=0"},
};

// Turns "a=1; b=2" into a map, so two lists compare equal whatever their order or spacing. Only
// the first '=' splits an item, so a value may contain more of them; an item without one is
// dropped.
std::map<std::string, std::string> ParseParameters(const std::string& text)
{
    std::map<std::string, std::string> parameters;
    std::istringstream items(text);
    for (std::string item; std::getline(items >> std::ws, item, ';');)
        if (const auto eq = item.find('='); eq != std::string::npos)
            parameters[item.substr(0, eq)] = item.substr(eq + 1);
    return parameters;
}

// The fmtp parameters of the first payload type the description maps to the codec name.
std::optional<std::map<std::string, std::string>> CodecParameters(const std::string& sdp, const char* name)
{
    std::istringstream lines(sdp);
    std::string payloadType;
    std::map<std::string, std::string> parameters;
    for (std::string line; std::getline(lines, line);) {
        // SDP lines end in CR LF and getline removes only the LF. A CR left behind would become
        // part of the last parameter's value and spoil the comparison.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        // For "a=rtpmap:96 VP8/90000" the key is "a=rtpmap:96", and cutting its first 9 characters
        // leaves 96. The slash check rejects codecs whose name merely starts with the wanted one.
        // Once a payload type is found, later rtpmap lines are ignored and only the fmtp line with
        // exactly that number counts, so it has to come after its rtpmap.
        if (payloadType.empty() && key.rfind("a=rtpmap:", 0) == 0 && strncasecmp(value.c_str(), name, strlen(name)) == 0
            && value[strlen(name)] == '/')
            payloadType = key.substr(9);
        else if (!payloadType.empty() && key == "a=fmtp:" + payloadType)
            parameters = ParseParameters(line.substr(line.find(' ') + 1));
    }
    // Empty means that the codec is not in the description at all; a codec without an fmtp line
    // gives an empty map instead. The publish test treats the two differently for offers.
    if (payloadType.empty())
        return std::nullopt;
    return parameters;
}

// The server and its room serve the whole suite, while each row gets a signalling thread, factory
// and connection of its own.
class JanusPublish : public Halvoren::Test::JanusSuite<JanusPublish, testing::TestWithParam<PublishCase>> {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(StartServer({})) << server->LogText();
        // This session is local to the set-up, yet the rows join the room later, so the room has
        // to outlast the session that made it.
        Halvoren::Test::JanusSignalling admin;
        ASSERT_TRUE(admin.Open(server->Url()) && admin.CreateSession());
        const auto handle = admin.Attach();
        ASSERT_NE(handle, 0u);
        // The two codec lists must name the codec of every row, because Janus accepts only what
        // the room allows.
        const auto created = admin.PluginMessage(handle, {{"request", "create"},
                                                          {"room", kRoom},
                                                          {"publishers", 16},
                                                          {"audiocodec", "opus,multiopus,l16-48"},
                                                          {"videocodec", "vp8,vp9,h264,av1"}});
        ASSERT_EQ(created.value("/plugindata/data/videoroom"_json_pointer, ""), "created") << created.dump();
    }
    void SetUp() override
    {
        JanusSuite::SetUp();
        // A fatal assertion inside the base's SetUp returns from that function only, so without
        // this check the set-up would carry on after a failure.
        if (HasFatalFailure())
            return;
        signaling = Thread::Create();
        signaling->Start();
        // Uses the same codec factories as the rest of the tests here, so the capabilities looked
        // up below are the ones we really offer.
        factory = CreatePeerConnectionFactory(
            nullptr, nullptr, signaling.get(), nullptr, CreateAudioEncoderFactory(), CreateAudioDecoderFactory(),
            CreateVideoEncoderFactory(), CreateVideoDecoderFactory(), nullptr, nullptr);
        ASSERT_TRUE(factory);
    }
    void TearDown() override
    {
        // The connection goes first, then the factory, and the thread they were given stops last.
        // The connection is still null when a test failed before creating it.
        if (connection)
            connection->Close();
        connection = nullptr;
        factory = nullptr;
        signaling->Stop();
    }

    // The sender capability of the row's codec, with the fmtp our factories offer for it.
    std::optional<RtpCodecCapability> Capability(const PublishCase& row) const
    {
        // Channels and fmtp are compared only if the row sets them; otherwise the first codec with
        // the right name and clock rate wins. The fmtp must match as a whole, so each H.264 row
        // finds exactly its own profile and mode.
        for (const auto& codec : factory->GetRtpSenderCapabilities(row.kind).codecs)
            if (strcasecmp(codec.name.c_str(), row.name) == 0 && codec.clock_rate == row.clockRate
                && (!row.channels || codec.num_channels == row.channels)
                && (!row.fmtp || codec.parameters == ParseParameters(row.fmtp)))
                return codec;
        return std::nullopt;
    }

    // Janus's candidates (if it trickles) to us.
    void TakeJanusCandidates(Halvoren::Test::JanusSignalling& janus)
    {
        // Takes queued trickle messages until none is left. A message marked completed only ends
        // the list and has no candidate to add, and text that does not parse is skipped. The
        // remote description has to be set before this is called, as the connection cannot take
        // candidates without one.
        for (json m; !(m = janus.Take([](const json& m) { return m.value("janus", "") == "trickle"; })).is_null();) {
            const auto candidate = m.value("candidate", json::object());
            if (candidate.value("completed", false))
                continue;
            auto parsed = CreateIceCandidate(candidate.value("sdpMid", ""), candidate.value("sdpMLineIndex", 0),
                                             candidate.value("candidate", ""));
            if (parsed)
                connection->AddIceCandidate(parsed.get());
        }
    }

    std::unique_ptr<Thread> signaling;
    scoped_refptr<PeerConnectionFactoryInterface> factory;
    scoped_refptr<PeerConnectionInterface> connection;
    // The connection is given a pointer to this object. Being declared last it is destroyed first,
    // so TearDown must have released the connection by then.
    Halvoren::Test::JanusPeer publisher;
};

TEST_P(JanusPublish, JanusAcceptsThePublisherAndReceivesMedia)
{
    const PublishCase& row = GetParam();
    const auto capability = Capability(row);
    ASSERT_TRUE(capability) << "our factories do not offer " << row.name;

    auto created = factory->CreatePeerConnectionOrError({}, PeerConnectionDependencies(&publisher));
    ASSERT_TRUE(created.ok()) << created.error().message();
    connection = created.MoveValue();

    scoped_refptr<AudioSource> audioSource;
    scoped_refptr<Halvoren::Test::VideoPattern> videoSource;
    // Starts out as an error, so the check after the branches passes only if a track was really
    // added.
    RTCErrorOr<scoped_refptr<RtpSenderInterface>> sender = RTCError(RTCErrorType::INTERNAL_ERROR, "no track");
    if (row.kind == MediaType::AUDIO) {
        audioSource = AudioSource::Create(false);
        sender = connection->AddTrack(factory->CreateAudioTrack("audio", audioSource.get()), {"publisher"});
    } else {
        videoSource = make_ref_counted<Halvoren::Test::VideoPattern>();
        sender = connection->AddTrack(factory->CreateVideoTrack(videoSource, "video"), {"publisher"});
    }
    ASSERT_TRUE(sender.ok());
    ASSERT_EQ(connection->GetTransceivers().size(), 1u);
    // Has to precede CreateOffer, which takes the codecs to list from these preferences. With a
    // single codec left, the answer cannot settle on another one.
    ASSERT_TRUE(connection->GetTransceivers()[0]->SetCodecPreferences({*capability}).ok());

    auto offer = make_ref_counted<DescriptionCreated>();
    connection->CreateOffer(offer.get(), {});
    ASSERT_TRUE(WaitFor([&] { return offer->Done(); }, kTimeoutMs));
    auto offerDescription = offer->Take();
    ASSERT_TRUE(offerDescription) << offer->Failure();
    // The text is taken before SetLocalDescription receives the description, and the same text
    // goes to Janus later. It holds no candidates, since gathering starts only with the local
    // description; they follow by trickle.
    std::string offerText;
    offerDescription->ToString(&offerText);
    // Video offers describe the format exactly as our factory does (GStreamer's Opus payloader adds
    // hints of its own to audio fmtp).
    if (row.kind == MediaType::VIDEO) {
        EXPECT_EQ(CodecParameters(offerText, row.name), capability->parameters) << offerText;
    }
    auto setLocal = make_ref_counted<DescriptionApplied>();
    connection->SetLocalDescription(setLocal.get(), offerDescription.release());
    // Waits for either outcome, so a refusal is reported at once with its reason rather than after
    // the full time-out.
    ASSERT_TRUE(WaitFor([&] { return setLocal->successes + setLocal->failures > 0; }, kTimeoutMs));
    ASSERT_EQ(setLocal->successes, 1) << setLocal->Failure();

    Halvoren::Test::JanusSignalling janus;
    ASSERT_TRUE(janus.Open(server->Url()) && janus.CreateSession());
    const auto handle = janus.Attach();
    ASSERT_NE(handle, 0u);
    const auto joined = janus.PluginMessage(handle, {{"request", "join"}, {"ptype", "publisher"}, {"room", kRoom}});
    ASSERT_EQ(joined.value("/plugindata/data/videoroom"_json_pointer, ""), "joined") << joined.dump();
    // The offer travels beside the request as a separate object. If Janus refuses, its reply has
    // no SDP, the answer stays empty and the assertion prints the whole reply.
    const auto published = janus.PluginMessage(handle, {{"request", "publish"}}, json {{"type", "offer"}, {"sdp", offerText}});
    const std::string answer = published.value("/jsep/sdp"_json_pointer, "");
    ASSERT_FALSE(answer.empty()) << published.dump() << offerText;
    // The leading space anchors the name: without it "opus/48000/2" would also be found inside
    // "multiopus/48000/2".
    EXPECT_NE(answer.find(std::string(" ") + row.answerRtpmap), std::string::npos) << answer;
    // Port 0 in the m= line is how an answer rejects a medium, and such an answer can still list
    // the codec.
    EXPECT_EQ(answer.find(row.kind == MediaType::AUDIO ? "m=audio 0 " : "m=video 0 "), std::string::npos) << answer;
    // Janus either names no parameters or agrees to ours (H.264: the same profile and packetization mode).
    const auto answered = CodecParameters(answer, row.name);
    if (row.kind == MediaType::VIDEO && answered && !answered->empty()) {
        EXPECT_EQ(*answered, capability->parameters) << answer;
    }

    SdpParseError error;
    auto remote = CreateSessionDescription(SdpType::kAnswer, answer, &error);
    ASSERT_TRUE(remote) << error.description;
    auto setRemote = make_ref_counted<DescriptionApplied>();
    connection->SetRemoteDescription(setRemote.get(), remote.release());
    ASSERT_TRUE(WaitFor([&] { return setRemote->successes + setRemote->failures > 0; }, kTimeoutMs));
    ASSERT_EQ(setRemote->successes, 1) << setRemote->Failure();

    // Channels of the tone sound 300, 400, 500 … Hz.
    std::optional<Halvoren::Test::ToneSender> tone;
    // Media starts only now that both descriptions are applied. The six-channel row sounds 300 to
    // 800 Hz, one tone per channel.
    if (audioSource)
        tone.emplace(audioSource, 300, 6000, size_t(row.channels.value_or(2)), 100);
    else
        videoSource->Start(320, 240);

    // Janus reports the medium once packets arrive.
    const std::string kind = row.kind == MediaType::AUDIO ? "audio" : "video";
    // Trickle is repeated until it reports true and is not called again after that.
    bool completed = false;
    json media;
    (void)WaitFor([&] {
        // Candidates are passed both ways in the same polling loop that looks for media, because
        // no packet can arrive before the two sides have found a working pair.
        TakeJanusCandidates(janus);
        if (!completed)
            completed = publisher.Trickle(janus, handle);
        // The event must be for this row's kind and say that media is being received, as Janus
        // also sends it when media stops.
        media = janus.Take([&](const json& m) {
            return m.value("janus", "") == "media" && m.value("type", "") == kind && m.value("receiving", false);
        });
        return !media.is_null();
    }, kTimeoutMs);
    // The result of the wait is dropped because media tells the same, and this check adds the
    // server's log.
    EXPECT_FALSE(media.is_null()) << "Janus received no " << kind << "\n" << server->LogText();

    // Our statistics agree: packets keep leaving.
    uint64_t packetsSent = 0;
    // Each round asks for a new report and waits for it, as a report does not change once
    // delivered. Anything but exactly one outbound stream counts as 0 packets. The count lives
    // outside the lambda so that a failure can print the last value.
    EXPECT_TRUE(WaitFor([&] {
        auto stats = make_ref_counted<StatsWaiter>();
        connection->GetStats(stats.get());
        if (!WaitFor([&] { return stats->Get() != nullptr; }, kTimeoutMs))
            return false;
        const auto outbound = stats->Get()->GetStatsOfType<RTCOutboundRtpStreamStats>();
        packetsSent = outbound.size() == 1 ? outbound.front()->packets_sent.value_or(0) : 0;
        return packetsSent > 20;
    }, kTimeoutMs)) << packetsSent;

    // Both sources stop while the connection is still open; TearDown closes it afterwards.
    tone.reset();
    if (videoSource)
        videoSource->Stop();
    // Ends the session, so this row's publisher does not keep one of the 16 places in the shared
    // room.
    janus.Request({{"janus", "destroy"}});
}

// A format our encoder factory adds gets its own row above.
TEST(JanusPublishRows, CoverEveryVideoFormatNameAndEveryH264Format)
{
    // Catches a format added to the factory without a row. For other codecs a row with the name is
    // enough, so one VP9 row covers all VP9 profiles.
    for (const auto& format : CreateVideoEncoderFactory()->GetSupportedFormats()) {
        const bool covered = std::any_of(std::begin(kCases), std::end(kCases), [&](const PublishCase& row) {
            // The fmtp is parsed only for rows named H264, which must therefore all have one:
            // building a string from the null default is undefined.
            return row.name == format.name && (format.name != "H264" || ParseParameters(row.fmtp) == format.parameters);
        });
        EXPECT_TRUE(covered) << format.name << " " << testing::PrintToString(format.parameters);
    }
}

// Names each test after its row, for example one ending in /VP8, so that a single codec can be
// selected with a filter.
INSTANTIATE_TEST_SUITE_P(Codecs, JanusPublish, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PublishCase>& info) { return std::string(info.param.label); });

} // namespace
