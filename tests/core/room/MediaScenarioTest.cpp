// Clients that publish generated media through a real Janus and receive each other's, inside a network
// namespace of their own (Janus never offers loopback candidates).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "audio/AudioPlaybackDeviceManager.h"
#include "codecs/AudioCodecFactories.h"
#include "config/Configuration.h"
#include "core/room/FakeRoomDelegate.h"
#include "support/GeneratedCapture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/RTCHandler.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "rtc/base/Thread.h"
#include "rtc/codecs/VideoDecoderFactoryTemplate.h"
#include "rtc/codecs/VideoEncoderFactoryTemplate.h"
#include "rtc/codecs/VpxCodecs.h"
#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/pc/MediaTracks.h"
#include "rtc/pc/SessionDescription.h"
#include "support/DescriptionObservers.h"
#include "support/JanusPeer.h"
#include "support/JanusSignalling.h"
#include "support/VideoPattern.h"
#include "support/JanusServer.h"
#include "support/PacketDrop.h"
#include "support/JanusSuite.h"
#include "support/PulseAudioTestServer.h"
#include "support/StunListener.h"

namespace Halvoren::Test {
namespace {

// Each participant's camera sounds a tone of its own, so a listener can tell whom it hears.
double ToneOf(const std::string& streamId)
{
    for (const auto& [user, tone] : {std::pair {"alice", 440.0}, {"bob", 660.0}, {"carol", 880.0}})
        if (streamId.find(user) != std::string::npos)
            return tone;
    return 220.0;
}

// The tone the speaker (the test sound server's null sink) plays, 0 when nothing sounds.
double ToneOnTheSpeaker()
{
    const auto recording = PulseAudio::RecordSound(std::string(PulseAudio::kNullSink) + ".monitor");
    return recording.empty() ? 0 : PulseAudio::ChannelFrequency(recording, 2, 0, 48000);
}

struct Client {
    std::shared_ptr<PublishingDelegate> delegate;
    std::shared_ptr<VideoRoomConnection> connection;
    void Leave()
    {
        if (!connection)
            return;
        connection->Disconnect();
        connection->Terminate();
        connection.reset();
    }
};

// A publisher of the test's own on the bare protocol, with a peer connection on a factory of its own:
// it can offer its media and then hold it back, so that Janus lists it in the room without a feed.
struct BarePublisher : JanusPeer {
    bool Join(const std::string& url, int room)
    {
        thread = RTC::Thread::Create();
        thread->Start();
        factory = RTC::CreatePeerConnectionFactory(
            nullptr, nullptr, thread.get(), nullptr, CreateAudioEncoderFactory(), CreateAudioDecoderFactory(),
            std::make_unique<RTC::VideoEncoderFactoryTemplate<RTC::LibvpxVp8EncoderTemplateAdapter>>(),
            std::make_unique<RTC::VideoDecoderFactoryTemplate<RTC::LibvpxVp8DecoderTemplateAdapter>>(), nullptr,
            nullptr);
        if (!factory || !janus.Open(url) || janus.CreateSession() == 0 || (handle = janus.Attach()) == 0)
            return false;
        janus.PluginMessage(handle, {{"request", "create"}, {"room", room}, {"publishers", 10}, {"videocodec", "vp8"},
                                     {"audiocodec", "opus"}, {"notify_joining", true}, {"require_pvtid", true}});
        const auto joined = janus.PluginMessage(
            handle, {{"request", "join"}, {"ptype", "publisher"}, {"room", room}, {"display", "bare"}});
        feed = joined["plugindata"]["data"].value("id", uint64_t(0));
        auto created = factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(this));
        if (feed == 0 || !created.ok())
            return false;
        pc = created.MoveValue();
        return pc->AddTrack(factory->CreateVideoTrack(camera, "camera"), {"bare"}).ok() &&
               pc->AddTrack(factory->CreateAudioTrack("microphone", microphone.get()), {"bare"}).ok();
    }
    // Offers the media; Janus answers and then waits for the connection, which does not come yet.
    bool Offer()
    {
        auto created = RTC::make_ref_counted<DescriptionCreated>();
        pc->CreateOffer(created.get(), {});
        std::unique_ptr<RTC::SessionDescriptionInterface> offer;
        if (!WaitFor([&] { return (offer = created->Take()) != nullptr; }))
            return false;
        std::string text;
        offer->ToString(&text);
        if (!Apply(true, offer.release()))
            return false;
        const auto published = janus.PluginMessage(handle, {{"request", "publish"}, {"audio", true}, {"video", true}},
                                                   nlohmann::json {{"type", "offer"}, {"sdp", text}});
        answer = published.contains("jsep") ? published["jsep"].value("sdp", "") : "";
        return !answer.empty();
    }
    // Lets the media through: the answer is applied and the candidates trickled.
    bool Connect()
    {
        if (!Apply(false, RTC::CreateSessionDescription(RTC::SdpType::kAnswer, answer).release()))
            return false;
        camera->Start(320, 240);
        return WaitFor([&] { return Trickle(janus, handle); });
    }
    bool Apply(bool local, RTC::SessionDescriptionInterface* description)
    {
        auto applied = RTC::make_ref_counted<DescriptionApplied>();
        local ? pc->SetLocalDescription(applied.get(), description) : pc->SetRemoteDescription(applied.get(), description);
        return WaitFor([&] { return applied->successes + applied->failures > 0; }) && applied->failures == 0;
    }
    ~BarePublisher() override
    {
        camera->Stop();
        if (pc)
            pc->Close();
        if (thread)
            thread->Stop();
    }

    JanusSignalling janus;
    std::unique_ptr<RTC::Thread> thread;
    RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory;
    RTC::scoped_refptr<RTC::PeerConnectionInterface> pc;
    RTC::scoped_refptr<VideoPattern> camera = RTC::make_ref_counted<VideoPattern>();
    RTC::scoped_refptr<RTC::AudioSource> microphone = RTC::AudioSource::Create(false);
    uint64_t handle = 0;
    uint64_t feed = 0;
    std::string answer;
};

class MediaScenarioTest : public JanusSuite<MediaScenarioTest> {
protected:
    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Everything the room's stream managers report, for all clients of this process.
        media = std::make_shared<FakeRoomDelegate>("", "", "");
        VideoRoom::Instance()->Init(media);
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(320, 240, ToneOf));
    }
    void TearDown() override
    {
        for (auto& client : clients)
            client.Leave();
        VideoRoom::Instance()->Terminate();
    }

    Client& Join(const std::string& room, const std::string& user, const std::string& url = "", int kind = 3)
    {
        Client client;
        client.delegate = std::make_shared<PublishingDelegate>(room, user, "5a1c0e7e-1d2b-4c3d-9e4f-" + user + "|" + user);
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = url.empty() ? server->Url() : url;
        serverParameters.serverKind = kind;
        GenericJanusVideoRoomParameters parameters;
        parameters.roomId = room;
        client.connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), client.delegate,
                                                                  serverParameters, parameters, true,
                                                                  SubscriptionOptions());
        client.connection->Init();
        EXPECT_TRUE(client.connection->Connect());
        clients.push_back(std::move(client));
        return clients.back();
    }

    // Attaches counters to a remote stream once its media arrived.
    MediaCounter* Watch(const std::string& streamId)
    {
        if (!WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + streamId) > 0; }, 20000))
            return nullptr;
        auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(streamId);
        if (!stream || stream->GetVideoTracks().empty() || stream->GetAudioTracks().empty())
            return nullptr;
        auto& counter = counters.emplace_back(std::make_unique<MediaCounter>());
        stream->GetVideoTracks().front()->AddOrUpdateSink(counter.get(), RTC::VideoSinkWants());
        stream->GetAudioTracks().front()->AddSink(counter.get());
        watched.push_back(stream);
        return counter.get();
    }

    // Sends until the text arrives (the channel opens some time after the join), and returns the
    // stream it was reported on (and the participant it was reported from).
    std::string Deliver(Client& from, const std::string& text, std::string* participant = nullptr)
    {
        std::string arrivedOn;
        WaitFor(
            [&] {
                from.connection->SendDataChannelMessage(text);
                QTest::qWait(100);
                for (const auto& message : media->dataChannelMessages)
                    if (message.message == text) {
                        arrivedOn = message.streamId;
                        if (participant)
                            *participant = message.participantId;
                    }
                return !arrivedOn.empty();
            },
            20000);
        return arrivedOn;
    }

    RoomMediaServices services;
    std::shared_ptr<FakeRoomDelegate> media;
    std::vector<Client> clients;
    std::vector<std::unique_ptr<MediaCounter>> counters;
    std::vector<RTC::scoped_refptr<RTC::MediaStreamInterface>> watched;
};

TEST_F(MediaScenarioTest, PublishersSeeAndHearEachOtherAndTheLateJoinerAndLoseTheOneWhoLeaves)
{
    DebugLog log;
    clients.reserve(3);
    Client& alice = Join("4301", "alice");
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    const size_t beforeBob = log.Text().size();
    Client& bob = Join("4301", "bob");
    ASSERT_TRUE(WaitFor([&] { return bob.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    // Bob's camera is offered while his subscription to alice comes up, not after it; alice's
    // subscription to him can only follow his camera.
    const std::string bobsJoin = log.Text().substr(beforeBob);
    const size_t offered = bobsJoin.find("Starting primary outgoing stream");
    const size_t subscribed = bobsJoin.find("Correctly subscribed to publisher");
    ASSERT_NE(offered, std::string::npos) << bobsJoin;
    ASSERT_NE(subscribed, std::string::npos) << bobsJoin;
    EXPECT_LT(offered, subscribed);
    // A generic server names each remote stream by its publisher's participant ID.
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->LastParticipantList().size() == 1 &&
                                     bob.delegate->LastParticipantList().size() == 1; },
                        15000));
    const std::string bobStream = alice.delegate->LastParticipantList()[0];
    const std::string aliceStream = bob.delegate->LastParticipantList()[0];

    // Each side's subscription connects and the other's frames arrive, decoded at their size.
    MediaCounter* atBob = Watch(aliceStream);
    MediaCounter* atAlice = Watch(bobStream);
    ASSERT_TRUE(atBob && atAlice) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return media->Count("OnConnectionStatusUpdate:" + aliceStream + ":ok") >= 1 &&
                                     media->Count("OnConnectionStatusUpdate:" + bobStream + ":ok") >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return atBob->Frames() >= 10 && atAlice->Frames() >= 10; }, 20000))
        << atBob->Frames() << " " << atAlice->Frames();
    EXPECT_EQ(atBob->Width(), 320);

    // Each hears the other's tone, decoded from Opus.
    EXPECT_TRUE(log.Contains("audio codec is Opus"));
    EXPECT_TRUE(WaitFor([&] { return atBob->LoudBlocks() >= 50 && atAlice->LoudBlocks() >= 50; }, 20000))
        << atBob->LoudBlocks() << " " << atAlice->LoudBlocks();
    EXPECT_NEAR(atBob->ToneHz(), ToneOf("alice"), 10.0);
    EXPECT_NEAR(atAlice->ToneHz(), ToneOf("bob"), 10.0);

    // Playout: the speaker plays the received sound. One device serves the process, and it plays the
    // mix of the connection made last: bob's, who hears alice.
    auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    playback->SelectDevice(AudioPlaybackSettings {0, false}, true);
    playback->Start();
    EXPECT_NEAR(ToneOnTheSpeaker(), ToneOf("alice"), 10.0) << log.Text();
    playback->Stop();

    // A message names its sender inside the text; the core reports the stream it really came in on,
    // whatever the text claims.
    // The sender is the server's participant of that subscription, not the label the sender gave
    // its channel ("StreamDataChannel" for everyone here).
    std::string sender;
    EXPECT_EQ(Deliver(alice, R"({"sender":"bob","text":"from alice"})", &sender), aliceStream);
    EXPECT_EQ(sender, aliceStream);
    EXPECT_EQ(Deliver(bob, R"({"sender":"bob","text":"from bob"})", &sender), bobStream);
    EXPECT_EQ(sender, bobStream);

    // A late joiner is subscribed to both publishers already in the room, and they to it.
    Client& carol = Join("4301", "carol");
    ASSERT_TRUE(WaitFor([&] { return carol.delegate->Count("RoomConnectionComplete") == 1; }, 20000)) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + aliceStream) >= 2 &&
                                     media->Count("OnIncomingStreamAdded:" + bobStream) >= 2; },
                        20000));
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->LastParticipantList().size() == 2; }, 15000));
    std::string carolStream;
    for (const auto& id : alice.delegate->LastParticipantList())
        if (id != bobStream)
            carolStream = id;
    MediaCounter* carolAtOthers = Watch(carolStream);
    ASSERT_TRUE(carolAtOthers);
    EXPECT_TRUE(WaitFor([&] { return carolAtOthers->Frames() >= 10 && carolAtOthers->LoudBlocks() >= 50; }, 20000));
    EXPECT_NEAR(carolAtOthers->ToneHz(), ToneOf("carol"), 10.0);

    // Bob leaves: his stream is removed on both other sides.
    bob.Leave();
    EXPECT_TRUE(WaitFor([&] { return media->Count("RemoveStream:" + bobStream) >= 2; }, 15000)) << log.Text();

    // The speaker now plays carol's mix, which only alice is left in; bob's connection going away
    // did not silence it.
    playback->Start();
    EXPECT_NEAR(ToneOnTheSpeaker(), ToneOf("alice"), 10.0);
    playback->Stop();
    EXPECT_FALSE(log.Contains("Session description could not be set"));
}

// Threads of this process whose name starts with the text (the kernel keeps 15 characters of it).
int ThreadsNamed(const std::string& name)
{
    int count = 0;
    const std::filesystem::path tasks("/proc/self/task");
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line.rfind(name.substr(0, 15), 0) == 0)
            ++count;
    }
    return count;
}

// Leaving the room (its termination, not the test's own services) closes the speaker's stream on the
// sound server and ends the playback device thread.
TEST_F(MediaScenarioTest, LeavingTheRoomClosesTheSpeakerStreamAndEndsTheDeviceThread)
{
    DebugLog log;
    Client& alice = Join("4311", "alice");
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    auto playback = Stream::AudioPlaybackDeviceManager::Instance();
    playback->SelectDevice(AudioPlaybackSettings {0, false}, true);
    playback->Start();
    const auto ourStreams = [] {
        return PulseAudio::Pactl("list sink-inputs").find("Halvoren playout") != std::string::npos;
    };
    ASSERT_TRUE(WaitFor(ourStreams)) << PulseAudio::Pactl("list sink-inputs");
    ASSERT_NE(playback->DeviceThread(), nullptr);
    ASSERT_EQ(ThreadsNamed("AudioDeviceThread"), 1);

    alice.Leave();
    VideoRoom::Instance()->Terminate();
    EXPECT_TRUE(WaitFor([&] { return !ourStreams(); })) << PulseAudio::Pactl("list sink-inputs");
    EXPECT_EQ(playback->DeviceThread(), nullptr);
    EXPECT_EQ(ThreadsNamed("AudioDeviceThread"), 0);
    EXPECT_TRUE(log.Contains("Audio playback device manager deinitialized"));
}

// A participant without a microphone publishes its camera alone, and the others receive it.
TEST_F(MediaScenarioTest, ParticipantWithoutMicrophonePublishesVideoAlone)
{
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(
        320, 240, ToneOf, [](const std::string& streamId) { return streamId.find("dave") == std::string::npos; }));
    DebugLog log;
    clients.reserve(2);
    Client& dave = Join("4320", "dave");
    ASSERT_TRUE(WaitFor([&] { return dave.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    Client& alice = Join("4320", "alice");
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->LastParticipantList().size() == 1; }, 15000)) << log.Text();
    const std::string daveStream = alice.delegate->LastParticipantList()[0];
    ASSERT_TRUE(WaitFor([&] { return media->Count("OnIncomingStreamAdded:" + daveStream) > 0; }, 15000)) << log.Text();
    auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(daveStream);
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->GetAudioTracks().empty());
    ASSERT_FALSE(stream->GetVideoTracks().empty());
    MediaCounter counter;
    stream->GetVideoTracks().front()->AddOrUpdateSink(&counter, RTC::VideoSinkWants());
    EXPECT_TRUE(WaitFor([&] { return counter.Frames() >= 10; }, 15000));
    stream->GetVideoTracks().front()->RemoveSink(&counter);
    EXPECT_FALSE(log.Contains("Failed to add audio track"));
}

// The camera's setup is watched only until the room is joined: a publishing participant stays
// joined, and joined once, past the time the watch gives the camera.
TEST_F(MediaScenarioTest, APublishingParticipantStaysJoinedPastTheCameraSetupWatch)
{
    DebugLog log;
    Client& alice = Join("4340", "alice");
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    // The watch gives the camera 20 s from its publication, which came before the join completed; not
    // stretched in the sanitizer build, as the watch is not either.
    QTest::qWait(22000);
    EXPECT_FALSE(log.Contains("did not come up")) << log.Text();
    EXPECT_EQ(alice.delegate->Count("RoomConnectionComplete"), 1);
}

// A subscription whose connection cannot come up is given up as soon as its checks go unanswered: the
// newcomer's camera is published then, not after the subscription's 15 s time-out. Once the network
// is back the publisher is subscribed to afresh and received: the failed connection does not recover
// by itself, and nothing else would ask again.
TEST_F(MediaScenarioTest, FailedSubscriptionDoesNotHoldBackTheCameraAndIsMadeAgain)
{
    DebugLog log;
    clients.reserve(2);
    Client& alice = Join("4330", "alice");
    ASSERT_TRUE(WaitFor([&] { return alice.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    // Janus lists alice as a publisher once it has her media up, and says so.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Received WebSocket message (webrtcup"); }, 15000)) << log.Text();

    VethDrop drop;
    ASSERT_TRUE(drop.Active());
    Client& bob = Join("4330", "bob");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("failed; not waiting for it"); }, 14000)) << log.Text();
    drop.Lift();
    EXPECT_TRUE(log.Contains("Peer connection failed: no ICE candidate pair answered the connectivity checks"));
    EXPECT_TRUE(WaitFor([&] { return bob.delegate->Count("RoomConnectionComplete") == 1; }, 10000)) << log.Text();
    EXPECT_FALSE(log.Contains("Subscription timed out"));

    ASSERT_EQ(bob.delegate->LastParticipantList().size(), 1u);
    const std::string aliceStream = bob.delegate->LastParticipantList()[0];
    // The new subscription's stream takes the failed one's place; alice's frames arrive on it.
    MediaCounter* atBob = nullptr;
    const RTC::MediaStreamInterface* counted = nullptr;
    EXPECT_TRUE(WaitFor(
        [&] {
            auto stream = VideoRoom::Instance()->GetIncomingStreamManager()->GetIncomingMediaStream(aliceStream);
            if (stream && stream.get() != counted && !stream->GetVideoTracks().empty()) {
                counted = stream.get();
                atBob = counters.emplace_back(std::make_unique<MediaCounter>()).get();
                stream->GetVideoTracks().front()->AddOrUpdateSink(atBob, RTC::VideoSinkWants());
                watched.push_back(stream);
            }
            return atBob && atBob->Frames() >= 10;
        },
        20000))
        << (atBob ? atBob->Frames() : 0) << " frames\n" << log.Text();
}

// Janus lists a publisher in the room once it has offered its media, but refuses subscriptions to it
// ("No such feed") until that media is up. A newcomer who asks in that moment asks again, and
// receives the publisher once its media flows.
TEST_F(MediaScenarioTest, PublisherListedBeforeItsFeedIsUpIsSubscribedOnceItIs)
{
    DebugLog log;
    BarePublisher early;
    ASSERT_TRUE(early.Join(server->Url(), 4335));
    ASSERT_TRUE(early.Offer());
    const std::string earlyStream = std::to_string(early.feed);

    clients.reserve(1);
    Join("4335", "alice");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Failed to subscribe to publisher: " + earlyStream + " (No such feed"); },
                        15000))
        << log.Text();
    // Refused subscriptions do not hold back the newcomer's own camera, and their handles are let go.
    EXPECT_TRUE(WaitFor([&] { return clients.back().delegate->Count("RoomConnectionComplete") == 1; }, 15000))
        << log.Text();
    EXPECT_TRUE(log.Contains("\"janus\":\"detach\""));

    ASSERT_TRUE(early.Connect());
    MediaCounter* atAlice = Watch(earlyStream);
    ASSERT_TRUE(atAlice) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return atAlice->Frames() >= 10; }, 20000)) << atAlice->Frames();
    EXPECT_EQ(atAlice->Width(), 320);
}

// The room connections' STUN and TURN servers come from the configuration. None at all: nothing is
// asked and the room still works on host candidates. A STUN server: it is asked. A server
// whose name does not resolve: one warning, however many connections try it.
TEST_F(MediaScenarioTest, ICEServersFromTheConfigurationReachThePeerConnections)
{
    StunListener stun("10.213.0.1", 3478);
    ASSERT_TRUE(stun.Listening());
    struct Case {
        const char* setting;
        size_t servers;
        bool asked;
        size_t unresolvedWarnings;
    };
    const Case cases[] = {
        {"[]", 0, false, 0},
        {R"([{"urls":["stun:10.213.0.1:3478"]}])", 1, true, 0},
        {R"([{"urls":"stun:stun.unresolvable.invalid:3478"}])", 1, false, 1},
    };
    int room = 4310;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        DebugLog log;
        ASSERT_TRUE(Configuration::SetPropertyString(Configuration::RoomICEServersConfigKey, c.setting));
        const int messagesBefore = stun.Messages();
        const std::string roomId = std::to_string(room++);
        // Two in the room: each has a connection of its own and subscribes to the other.
        for (const char* user : {"alice", "bob"}) {
            Client& client = Join(roomId, user);
            ASSERT_TRUE(client.connection->GetRTCHandler());
            EXPECT_EQ(client.connection->GetRTCHandler()->Configuration().servers.size(), c.servers);
            ASSERT_TRUE(WaitFor([&] { return client.delegate->Count("RoomConnectionComplete") == 1; }, 15000))
                << log.Text();
        }
        EXPECT_TRUE(WaitFor([&] { return log.CountOf("Correctly subscribed to publisher") == 2; }, 15000));
        if (!c.asked)
            QTest::qWait(500);
        EXPECT_EQ(WaitFor([&] { return stun.Messages() > messagesBefore; }, c.asked ? 10000 : 0), c.asked);
        EXPECT_EQ(log.CountOf("WARNING: [WebRTC] ICE agent: Can't resolve STUN server"), c.unresolvedWarnings);
        for (auto& client : clients)
            client.Leave();
    }
    Configuration::RemoveProperty(Configuration::RoomICEServersConfigKey);
}

TEST(RTCHandlerTest, DataChannelAndPublishingFailuresAreReported)
{
    DebugLog log;
    RTCHandler handler(VideoRoom::Instance()->Streams());
    ASSERT_TRUE(handler.Init());
    const auto& servers = handler.Configuration().servers;
    ASSERT_EQ(servers.size(), 1u);
    ASSERT_EQ(servers[0].urls.size(), 1u);
    EXPECT_EQ(servers[0].urls[0].rfind("stun:", 0), 0u);
    EXPECT_NE(servers[0].urls[0].find(":19302"), std::string::npos);

    EXPECT_FALSE(handler.SendDataChannelMessage("{}"));
    // Before the channel exists a message is refused quietly.
    EXPECT_TRUE(log.Contains("DEBUG  : [WebRTC] Data channel message: No data channel resource allocated"));

    bool fatal = false;
    EXPECT_FALSE(handler.CreateOfferSDP("no-settings|x", false, &fatal));
    EXPECT_TRUE(fatal);
    EXPECT_EQ(handler.GetPeerConnection("no-settings|x"), nullptr);
    EXPECT_FALSE(handler.SendDataChannelMessage("{}"));

    EXPECT_FALSE(handler.HandleSDPAnswer("nothing|x", "v=0\r\n"));
    EXPECT_TRUE(log.Contains("No peer connection for stream: nothing|x"));
    EXPECT_FALSE(handler.CreateAnswerSDP("garbage", "remote|x"));
    EXPECT_TRUE(log.Contains("Failed to parse SDP: "));

    // An unparsable server offer leaves the record for the next offer, but no answer goes out.
    int answers = 0;
    handler.SetSDPAnswerCallback([&](const std::string&) { ++answers; }, "remote|x");
    QTest::qWait(200);
    EXPECT_EQ(answers, 0);
    handler.Terminate();
    handler.Terminate();
    EXPECT_EQ(log.CountOf("Quitting"), 2u);
}

// A subscription's peer that opens a channel towards the handler, as the media server does, and
// sends on it: every text it sends reaches the room delegate as it was sent, reported on the
// subscription's stream and participant, whether or not the room's readers make anything of it.
TEST(RTCHandlerTest, EveryTextOnASubscriptionsChannelReachesTheRoomDelegate)
{
    auto delegate = std::make_shared<FakeRoomDelegate>("", "", "");
    VideoRoom::Instance()->Init(delegate);
    RTCHandler handler(VideoRoom::Instance()->Streams());
    ASSERT_TRUE(handler.Init());
    const std::string streamId = "feed-7";

    struct ServerSide : JanusPeer {
        std::unique_ptr<RTC::Thread> thread = RTC::Thread::Create();
        RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface> factory;
        RTC::scoped_refptr<RTC::PeerConnectionInterface> pc;
        ~ServerSide() override
        {
            if (pc)
                pc->Close();
            thread->Stop();
        }
    } server;
    server.thread->Start();
    server.factory = RTC::CreatePeerConnectionFactory(
        nullptr, nullptr, server.thread.get(), nullptr, CreateAudioEncoderFactory(), CreateAudioDecoderFactory(),
        std::make_unique<RTC::VideoEncoderFactoryTemplate<RTC::LibvpxVp8EncoderTemplateAdapter>>(),
        std::make_unique<RTC::VideoDecoderFactoryTemplate<RTC::LibvpxVp8DecoderTemplateAdapter>>(), nullptr, nullptr);
    ASSERT_TRUE(server.factory);
    auto created = server.factory->CreatePeerConnectionOrError({}, RTC::PeerConnectionDependencies(&server));
    ASSERT_TRUE(created.ok());
    server.pc = created.MoveValue();
    auto channel = server.pc->CreateDataChannelOrError("JanusDataChannel", nullptr);
    ASSERT_TRUE(channel.ok());

    auto offered = RTC::make_ref_counted<DescriptionCreated>();
    server.pc->CreateOffer(offered.get(), {});
    std::unique_ptr<RTC::SessionDescriptionInterface> offer;
    ASSERT_TRUE(WaitFor([&] { return (offer = offered->Take()) != nullptr; })) << offered->Failure();
    std::string offerText;
    offer->ToString(&offerText);
    auto applied = RTC::make_ref_counted<DescriptionApplied>();
    server.pc->SetLocalDescription(applied.get(), offer.release());

    std::mutex mutex;
    std::string answer;
    std::vector<ICECandidate> handlerCandidates;
    handler.SetSDPAnswerCallback(
        [&](const std::string& sdp) {
            std::lock_guard lock(mutex);
            answer = sdp;
        },
        streamId);
    handler.SetICECandidateCallback([&](const ICECandidate& candidate) {
        std::lock_guard lock(mutex);
        handlerCandidates.push_back(candidate);
    });
    ASSERT_TRUE(handler.CreateAnswerSDP(offerText, streamId, "participant-7"));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return !answer.empty();
    }));
    {
        std::lock_guard lock(mutex);
        server.pc->SetRemoteDescription(applied.get(), RTC::CreateSessionDescription(RTC::SdpType::kAnswer, answer).release());
    }
    ASSERT_TRUE(WaitFor([&] { return applied->successes + applied->failures == 2; }));
    ASSERT_EQ(applied->failures, 0) << applied->Failure();

    // Candidates both ways until the channel is open.
    std::vector<std::unique_ptr<RTC::IceCandidateInterface>> added;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& candidate : server.TakeCandidates()) {
            ICECandidate parsed;
            parsed.candidate = candidate.value("candidate", "");
            parsed.sdpMid = candidate.value("sdpMid", "");
            parsed.sdpMLineIndex = candidate.value("sdpMLineIndex", 0);
            handler.AddICECandidate(streamId, parsed);
        }
        std::vector<ICECandidate> fromHandler;
        {
            std::lock_guard lock(mutex);
            fromHandler = std::exchange(handlerCandidates, {});
        }
        for (const auto& candidate : fromHandler) {
            added.push_back(RTC::CreateIceCandidate(candidate.sdpMid, candidate.sdpMLineIndex, candidate.candidate));
            if (added.back())
                server.pc->AddIceCandidate(added.back().get());
        }
        return channel.value()->state() == RTC::DataChannelInterface::kOpen;
    }));

    const std::vector<std::string> texts = {"[]", R"({"message":{}})", "not JSON", R"({"type":"keep-alive"})",
                                            R"({"type":"stream-state-broadcast","streamId":7})"};
    for (const auto& text : texts)
        EXPECT_TRUE(channel.value()->Send(RTC::DataBuffer(text))) << text;
    EXPECT_TRUE(WaitFor([&] { return delegate->DataChannelMessages().size() >= texts.size(); }));
    QTest::qWait(100);
    std::vector<std::string> arrived;
    for (const auto& message : delegate->DataChannelMessages()) {
        EXPECT_EQ(message.streamId, streamId);
        EXPECT_EQ(message.participantId, "participant-7");
        arrived.push_back(message.message);
    }
    EXPECT_EQ(arrived, texts);
    handler.Terminate();
    VideoRoom::Instance()->Terminate();
}

// The sections of a session description: each m-line with the lines that follow it.
std::vector<std::string> MediaSections(const std::string& sdp)
{
    std::vector<std::string> sections;
    std::istringstream lines(sdp);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("m=", 0) == 0)
            sections.emplace_back();
        if (!sections.empty())
            sections.back() += line + "\n";
    }
    return sections;
}

// The last answer the log shows, as logged: its lines up to the next log line.
std::string LastLoggedAnswer(const std::string& log)
{
    const std::string marker = "Received SDP answer:\n";
    const size_t at = log.rfind(marker);
    if (at == std::string::npos)
        return {};
    std::istringstream lines(log.substr(at + marker.size()));
    std::string answer;
    for (std::string line; std::getline(lines, line) && !(line.size() > 4 && std::isdigit(line[0]) && line[4] == '-');)
        answer += line + "\n";
    return answer;
}

// A room for each codec: the publisher offers exactly the stream's codec and profile, and the media
// server's answer keeps exactly that.
TEST_F(MediaScenarioTest, EachCodecRoomAnswersWithExactlyTheChosenCodecAndProfile)
{
    struct Case {
        const char* what;
        VideoCodec video;
        StreamPixelFormat format;
        AudioCodec audio;
        StreamAudioChannelLayout layout;
        std::string videoCodec; // the one rtpmap the video section keeps
        std::string videoFmtp;  // a parameter its fmtp line must hold ("" none)
        std::string audioCodec;
    };
    const std::vector<Case> cases = {
        {"VP9 profile 2 for 10-bit 4:2:0", VideoCodec::VP9, kStreamPixelFormat10Bit420, AudioCodec::Opus,
         StreamAudioChannelLayoutStereo, "VP9/90000", "profile-id=2", "opus/48000/2"},
        {"VP9 profile 0 for 8-bit 4:2:0", VideoCodec::VP9, kStreamPixelFormat8Bit420, AudioCodec::Opus,
         StreamAudioChannelLayoutStereo, "VP9/90000", "profile-id=0", "opus/48000/2"},
        {"VP9 profile 1 for 8-bit 4:2:2", VideoCodec::VP9, kStreamPixelFormat8Bit422, AudioCodec::Opus,
         StreamAudioChannelLayoutStereo, "VP9/90000", "profile-id=1", "opus/48000/2"},
        {"VP9 profile 3 for 10-bit 4:4:4", VideoCodec::VP9, kStreamPixelFormat10Bit444, AudioCodec::Opus,
         StreamAudioChannelLayoutStereo, "VP9/90000", "profile-id=3", "opus/48000/2"},
        {"H.264", VideoCodec::H264, kStreamPixelFormat8Bit420, AudioCodec::Opus, StreamAudioChannelLayoutStereo,
         "H264/90000", "profile-level-id=42e01f", "opus/48000/2"},
        {"Opus multichannel 5.1", VideoCodec::VP8, kStreamPixelFormat8Bit420, AudioCodec::Opus,
         StreamAudioChannelLayout5_1, "VP8/90000", "", "multiopus/48000/6"},
        {"L16", VideoCodec::VP8, kStreamPixelFormat8Bit420, AudioCodec::LPCM, StreamAudioChannelLayoutStereo,
         "VP8/90000", "", "L16/48000"},
    };
    int room = 4340;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto generated = GeneratedCapture::Factory(320, 240, ToneOf);
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(
            [generated, c](const std::string& streamId, const StreamSettings& settings) {
                auto capture = generated(streamId, settings);
                auto& own = static_cast<GeneratedCapture&>(*capture).settings;
                own.video.codec = c.video;
                own.video.pixelFormat = c.format;
                own.audio.codec = int(c.audio);
                own.audio.channelLayout = c.layout;
                return capture;
            });
        DebugLog log;
        Client& alice = Join(std::to_string(room++), "alice");
        ASSERT_TRUE(WaitFor([&] { return alice.delegate->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
        ASSERT_TRUE(WaitFor([&] { return !LastLoggedAnswer(log.Text()).empty(); }, 15000));
        const auto sections = MediaSections(LastLoggedAnswer(log.Text()));
        std::map<std::string, std::vector<std::string>> codecs; // "audio"/"video" -> rtpmap codecs
        std::map<std::string, std::string> fmtps;
        for (const auto& section : sections) {
            const std::string kind = section.substr(2, 5);
            std::istringstream lines(section);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("a=rtpmap:", 0) == 0)
                    codecs[kind].push_back(line.substr(line.find(' ') + 1));
                if (line.rfind("a=fmtp:", 0) == 0)
                    fmtps[kind] += line + " ";
            }
        }
        EXPECT_EQ(codecs["video"], std::vector<std::string> {c.videoCodec}) << LastLoggedAnswer(log.Text());
        EXPECT_EQ(codecs["audio"], std::vector<std::string> {c.audioCodec}) << LastLoggedAnswer(log.Text());
        if (!c.videoFmtp.empty()) {
            EXPECT_NE(fmtps["video"].find(c.videoFmtp), std::string::npos) << fmtps["video"];
        }
        for (auto& client : clients)
            client.Leave();
        clients.clear();
    }
}

// A handler works on the room it is given: here stream managers of its own, not the process's room.
TEST(RTCHandlerTest, PublishesFromTheStreamManagersItIsMadeWith)
{
    DebugLog log;
    const RoomStreams streams {std::make_shared<IncomingStreamManager>(), std::make_shared<OutgoingStreamManager>()};
    streams.outgoing->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    streams.outgoing->ApplyStreamSettings("own|x", CameraSettings());
    RTCHandler handler(streams);
    ASSERT_TRUE(handler.Init());
    bool fatal = true;
    EXPECT_TRUE(handler.CreateOfferSDP("own|x", false, &fatal)) << log.Text();
    EXPECT_FALSE(fatal);
    EXPECT_NE(streams.outgoing->GetCapture("own|x"), nullptr);
    EXPECT_EQ(VideoRoom::Instance()->GetOutgoingStreamManager()->GetStream("own|x"), nullptr);

    // Quitting ends the capture in the same managers.
    handler.Terminate();
    EXPECT_EQ(streams.outgoing->GetCapture("own|x"), nullptr);
}

} // namespace
} // namespace Halvoren::Test
