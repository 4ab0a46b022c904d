// Signalling against the service's own media-server dialect (server kind 0): Janus's Lua plug-in
// running our test script over Debian's stock Lua video room.
#include <chrono>

#include <gtest/gtest.h>

#include <set>

#include <QUuid>

#include "capture/StreamIdentifier.h"
#include "capture/StreamUtils.h"
#include "core/room/FakeRoomDelegate.h"
#include "diagnostics/Diagnostics.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/JanusServer.h"
#include "support/GeneratedCapture.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {
namespace {

using json = nlohmann::json;

class OwnServerSignalingTest : public JanusSuite<OwnServerSignalingTest> {
protected:
    static void SetUpTestSuite()
    {
        JanusServer::Options options;
        options.videoRoom = false;
        options.luaScript = JanusServer::ScriptFolder() + "/ownserver.lua";
        StartServer(options);
    }

    static std::string StreamIdOf(const std::string& user) { return "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|" + user; }

    std::shared_ptr<FakeRoomDelegate> MakeDelegate(const std::string& room, const std::string& user)
    {
        return std::make_shared<FakeRoomDelegate>(room, user, StreamIdOf(user));
    }

    std::shared_ptr<VideoRoomConnection> Join(const std::shared_ptr<FakeRoomDelegate>& delegate,
                                              std::optional<Backend::AuthToken> token = Backend::AuthToken{
                                                  Backend::AuthTokenType::Bearer, "user-access-token"},
                                              bool publish = false)
    {
        TokenConnectionParameters parameters;
        parameters.authToken = token;
        auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate, Server(),
                                                                parameters, publish, SubscriptionOptions());
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        return connection;
    }

    static ServerConnectionParameters Server()
    {
        ServerConnectionParameters parameters;
        parameters.signalingUrl = server->Url();
        parameters.serverKind = 0;
        return parameters;
    }

    // Sends one of the test server's own requests through a client's primary handle.
    static void Request(VideoRoomConnection& through, const json& body)
    {
        JanusVideoRoomClient* client = through.GetSignalingClient();
        ASSERT_TRUE(client->Send(client->ComposePluginMessage(client->GetPrimaryHandleID(), body),
                                 JanusVideoRoomClient::NoHandler));
    }

    // Has the server push an event to everyone in the room.
    static void Announce(VideoRoomConnection& through, const std::string& room, const json& event)
    {
        Request(through, {{"request", "test_announce"}, {"room", room}, {"event", event}});
    }

    // Has the server list publishers without a session in the room from now on.
    static void ListPhantoms(VideoRoomConnection& through, const std::string& room, const std::vector<std::string>& ids)
    {
        json publishers = json::array();
        for (const std::string& id : ids)
            publishers.push_back({{"id", id}, {"display", "Phantom"}, {"metadata", {{"stream_id", StreamIdOf(id)}}}});
        Request(through, {{"request", "test_phantoms"}, {"room", room}, {"publishers", publishers}});
    }

    // The body of the last request of this name the client sent, as the debug log has it; null when none.
    static json SentBody(const DebugLog& log, const std::string& request)
    {
        json found;
        for (const std::string& line : log.SentMessages()) {
            const size_t open = line.find('{');
            if (open == std::string::npos || line.find("\"request\":\"" + request + "\"") == std::string::npos)
                continue;
            const json message = json::parse(line.substr(open), nullptr, false);
            if (message.is_object() && message.contains("body"))
                found = message["body"];
        }
        return found;
    }

    static void End(const std::shared_ptr<VideoRoomConnection>& connection)
    {
        connection->Disconnect();
        connection->Terminate();
    }
};

TEST_F(OwnServerSignalingTest, ModerationAndRecordingEventsReachTheRightParticipant)
{
    DebugLog log;
    auto alice = MakeDelegate("room-alpha", "alice");
    auto bob = MakeDelegate("room-alpha", "bob");
    auto aliceConnection = Join(alice);
    ASSERT_TRUE(WaitFor([&] { return alice->Count("RoomConnectionComplete") == 1; })) << log.Text();
    auto bobConnection = Join(bob);
    ASSERT_TRUE(WaitFor([&] { return bob->Count("RoomConnectionComplete") == 1; })) << log.Text();
    EXPECT_TRUE(log.Contains("\"opaque_id\":\"" + alice->primaryStreamId + "\",\"plugin\":\"janus.plugin.lua\""));
    EXPECT_TRUE(log.Contains("\"body\":{\"client_version\":\"1.0\",\"display\":\"Tester\",\"id\":\"" +
                             alice->primaryStreamId + "\",\"ptype\":\"publisher\",\"request\":\"join\",\"room\":\"room-alpha\"}"));

    CountingStatusListener aliceListener;
    CountingStatusListener bobListener;
    aliceConnection->AddRoomStatusListener(&aliceListener);
    bobConnection->AddRoomStatusListener(&bobListener);

    aliceConnection->KickFromRoom(bob->primaryStreamId);
    aliceConnection->MuteParticipant(bob->primaryStreamId);
    ASSERT_TRUE(WaitFor([&] { return bobListener.kicked == 1 && bobListener.muted == 1; })) << log.Text();
    // Muting everyone reaches bob too, and not alice, who asked.
    aliceConnection->MuteAll();
    ASSERT_TRUE(WaitFor([&] { return bobListener.muted == 2; })) << log.Text();
    QTest::qWait(200);
    EXPECT_EQ(aliceListener.kicked + aliceListener.muted, 0);
    EXPECT_EQ(bobListener.muted, 2);
    EXPECT_TRUE(log.Contains("\"body\":{\"client_version\":\"1.0\",\"participant\":\"" + bob->primaryStreamId +
                             "\",\"request\":\"kick\",\"room\":\"room-alpha\"}"));

    aliceConnection->StartRecording();
    ASSERT_TRUE(WaitFor([&] { return bob->Count("RecordingStateChanged:true:1700000000001") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return alice->Count("RecordingStateChanged:true:1700000000001") == 1; }));
    EXPECT_EQ(aliceConnection->GetRecordingID(), "recording-1");
    aliceConnection->StopRecording();
    ASSERT_TRUE(WaitFor([&] { return alice->Count("RecordingStateChanged:false:0") == 1; }));
    EXPECT_TRUE(log.Contains("\"recording_id\":\"recording-1\",\"request\":\"recording_stop\""));

    aliceConnection->RemoveRoomStatusListener(&aliceListener);
    bobConnection->RemoveRoomStatusListener(&bobListener);
    End(bobConnection);
    End(aliceConnection);
}

TEST_F(OwnServerSignalingTest, AnnouncedPublishersAreSubscribedWithinLimitsAndRemovedWhenTheyLeave)
{
    DebugLog log;
    auto carol = MakeDelegate("room-beta", "carol");
    RoomMediaServices services;
    VideoRoom::Instance()->Init(carol);
    auto connection = Join(carol);
    ASSERT_TRUE(WaitFor([&] { return carol->Count("RoomConnectionComplete") == 1; })) << log.Text();

    // Seven publishers at once: five subscriptions under way at most. The server knows none of
    // them, so each subscriber join fails with error 428 and frees its slot for the next; each is
    // asked again later, after a back-off.
    json publishers = json::array();
    for (int i = 1; i <= 7; ++i)
        publishers.push_back({{"id", "ghost" + std::to_string(i)},
                              {"display", "Ghost"},
                              {"metadata", {{"stream_id", StreamIdOf("ghost" + std::to_string(i))}}}});
    publishers.push_back({{"id", "agent"}, {"metadata", {{"stream_id", "RecordingAgent|core|agent"}}}});
    Announce(*connection, "room-beta", {{"videoroom", "event"}, {"publishers", publishers}});
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("Failed to subscribe to publisher: ghost") >= 7; })) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Subscribing again to publisher ghost"); })) << log.Text();
    const std::string firstRound = log.Text().substr(0, log.Text().find("Subscribing again to publisher ghost"));
    size_t firstJoins = 0;
    for (size_t at = firstRound.find("\"ptype\":\"subscriber\""); at != std::string::npos;
         at = firstRound.find("\"ptype\":\"subscriber\"", at + 1))
        ++firstJoins;
    EXPECT_EQ(firstJoins, 7u) << firstRound;
    EXPECT_EQ(carol->LastParticipantList().size(), 7u);
    EXPECT_EQ(carol->Count("RecordingAgentPresenceChanged:true"), 1);
    EXPECT_TRUE(WaitFor([&] { return carol->Count("AddIncomingStream:" + StreamIdOf("ghost7")) == 1; }));
    EXPECT_TRUE(log.Contains("\"body\":{\"client_version\":\"1.0\",\"feed\":\"ghost1\",\"private_id\":"));
    // The attaches were sent five first, the rest only after failures freed their slots.
    const std::string& text = firstRound;
    size_t sixthAttach = 0;
    for (int n = 0; n < 6; ++n)
        sixthAttach = text.find("(response handler SubscriptionPluginAttach)", sixthAttach + 1);
    ASSERT_NE(sixthAttach, std::string::npos);
    EXPECT_LT(text.find("Failed to subscribe to publisher: ghost"), sixthAttach);

    Announce(*connection, "room-beta", {{"videoroom", "event"}, {"leaving", "ghost3"}});
    ASSERT_TRUE(WaitFor([&] { return carol->Count("RemoveStream:" + StreamIdOf("ghost3")) == 1; })) << log.Text();
    EXPECT_EQ(carol->LastParticipantList().size(), 6u);
    EXPECT_EQ(VideoRoom::Instance()->IsPublisherStream(StreamIdOf("ghost4")), false); // no room connection there
    EXPECT_TRUE(connection->IsPublisherStream(StreamIdOf("ghost4")));
    EXPECT_EQ(connection->GetIncomingStreamDisplayName(StreamIdOf("ghost4")), "Ghost");
    End(connection);
    VideoRoom::Instance()->Terminate();
}

TEST_F(OwnServerSignalingTest, SubscriptionsThatNeverCompleteFreeTheirSlotsAfterFifteenSecondsAndAreNotRetried)
{
    DebugLog log;
    auto gina = MakeDelegate("room-zeta", "gina");
    auto connection = Join(gina);
    ASSERT_TRUE(WaitFor([&] { return gina->Count("RoomConnectionComplete") == 1; })) << log.Text();

    // Five publishers the server lists but whose subscriber joins it never answers take every slot;
    // a sixth waits for one of them. All six stay listed, so the participant check keeps them.
    const auto announced = std::chrono::steady_clock::now();
    ListPhantoms(*connection, "room-zeta", {"silent1", "silent2", "silent3", "silent4", "silent5", "tardy"});
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("\"ptype\":\"subscriber\"") == 5; })) << log.Text();
    QTest::qWait(1000);
    EXPECT_EQ(log.CountOf("\"feed\":\"tardy\""), 0u);

    // The next subscription pass at least 15 s after the requests gives them up, and the freed slot
    // goes to the waiting publisher (which the server does not know: error 428).
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("Subscription timed out: silent") == 5; }, 40000)) << log.Text();
    EXPECT_GE(std::chrono::steady_clock::now() - announced, std::chrono::seconds(15));
    EXPECT_TRUE(log.Contains("WARNING: [Signaling] Subscription timed out: silent1"));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Failed to subscribe to publisher: tardy"); })) << log.Text();

    // A given-up publisher is not subscribed to again by later passes while it stays listed.
    const size_t refreshes = log.CountOf("Received participant list (refresh)");
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("Received participant list (refresh)") > refreshes; }, 20000));
    for (const std::string id : {"silent1", "silent2", "silent3", "silent4", "silent5"})
        EXPECT_EQ(log.CountOf("\"feed\":\"" + id + "\""), 1u) << id;
    EXPECT_EQ(log.CountOf("Subscription timed out: "), 5u);
    EXPECT_EQ(gina->LastParticipantList().size(), 6u);

    // The publisher without a feed is asked six more times after a back-off while it stays listed,
    // then only when it announces its media again.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Publisher tardy still has no feed"); }, 40000)) << log.Text();
    EXPECT_EQ(log.CountOf("\"feed\":\"tardy\""), 7u);
    ListPhantoms(*connection, "room-zeta", {"silent1", "silent2", "silent3", "silent4", "silent5", "tardy"});
    EXPECT_TRUE(WaitFor([&] { return log.CountOf("\"feed\":\"tardy\"") == 8; })) << log.Text();
    for (const std::string id : {"silent1", "silent2", "silent3", "silent4", "silent5"})
        EXPECT_EQ(log.CountOf("\"feed\":\"" + id + "\""), 1u) << id;
    End(connection);
}

TEST_F(OwnServerSignalingTest, AJoinWaitingOnSubscriptionsThatNeverCompleteCompletesOnceTheyTimeOut)
{
    DebugLog log;
    // Two publishers are listed in a quiet room before anyone joins it; the server never answers
    // a subscription to either, and nothing else happens in the room.
    auto ivan = MakeDelegate("room-eta-lobby", "ivan");
    auto lobby = Join(ivan);
    ASSERT_TRUE(WaitFor([&] { return ivan->Count("RoomConnectionComplete") == 1; })) << log.Text();
    ListPhantoms(*lobby, "room-eta", {"silent-eta1", "silent-eta2"});
    QTest::qWait(500);

    // The joiner's join completes once both subscriptions timed out (its own stream is published meanwhile).
    const auto joined = std::chrono::steady_clock::now();
    auto judy = MakeDelegate("room-eta", "judy");
    auto connection = Join(judy);
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("\"feed\":\"silent-eta") == 2; })) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return judy->Count("RoomConnectionComplete") == 1; }, 40000)) << log.Text();
    EXPECT_GE(std::chrono::steady_clock::now() - joined, std::chrono::seconds(15));
    EXPECT_TRUE(log.Contains("Subscription timed out: silent-eta1"));
    EXPECT_TRUE(log.Contains("Subscription timed out: silent-eta2"));
    EXPECT_EQ(log.CountOf("\"feed\":\"silent-eta"), 2u);
    End(connection);
    End(lobby);
}

// The room's list of publishers names nobody: a participant is an appearance of a participant ID,
// the same while it stays and a new one when the ID is seen again after it left; who it is, only the
// service says. A stream ID another participant took first is never taken in.
TEST_F(OwnServerSignalingTest, AParticipantIDSeenAgainIsANewParticipant)
{
    DebugLog log;
    auto erin = MakeDelegate("room-roster", "erin");
    auto connection = Join(erin);
    ASSERT_TRUE(WaitFor([&] { return erin->Count("RoomConnectionComplete") == 1; })) << log.Text();
    // A camera stream's core is a UUID, made here from a name.
    const auto camera = [](const std::string& core, const std::string& user) {
        const std::string uuid = QUuid::createUuidV5(QUuid(), QString::fromStdString(core)).toString(QUuid::WithoutBraces).toStdString();
        return StreamIdentifier(StreamType::Participant, uuid, user, {}).ToString(true);
    };
    struct Case {
        const char* participant;
        std::string streamId;
        bool taken;  // in the room as a participant of its own
    };
    // Subscriptions to "silent" feeds are never answered: the list stays as announced.
    const Case cases[] = {
        {"silent-bob", camera("bob-core", "bob"), true},
        {"silent-carol", camera("carol-core", "carol"), true},
        {"silent-copy", camera("bob-core", "bob"), false},
        {"silent-dave-share", StreamIdentifier(StreamType::Screenshare, "share-core", "dave", {}).ToString(true), true},
    };
    const auto announce = [&](const std::vector<Case>& listed) {
        json publishers = json::array();
        for (const Case& c : listed)
            publishers.push_back({{"id", c.participant}, {"display", "Someone"}, {"metadata", {{"stream_id", c.streamId}}}});
        Announce(*connection, "room-roster", {{"videoroom", "event"}, {"publishers", publishers}});
    };
    announce({std::begin(cases), std::end(cases)});
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Adding remote participant: silent-dave-share"); })) << log.Text();
    JanusVideoRoomClient* client = connection->GetSignalingClient();
    std::set<uint64_t> appearances;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.participant);
        const uint64_t appearance = client->GetParticipantAppearance(c.participant);
        EXPECT_EQ(appearance != 0, c.taken);
        if (appearance) {
            EXPECT_TRUE(appearances.insert(appearance).second) << "each its own";
        }
    }
    EXPECT_EQ(client->GetParticipantAppearance("nobody"), 0u);
    // The copy of bob's stream ID was never taken in: bob's stream stays his.
    EXPECT_TRUE(log.Contains("Ignoring participant silent-copy: stream " + camera("bob-core", "bob") +
                             " is published by participant silent-bob"));
    EXPECT_EQ(client->GetIncomingStreamIDForParticipantID("silent-copy"), "");

    // Listed again while it stays: the same participant. Gone and back under its ID: a new one.
    const uint64_t bob = client->GetParticipantAppearance("silent-bob");
    const size_t updatesBefore = log.CountOf("Updating remote participant: silent-bob");
    announce({cases[0]});
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("Updating remote participant: silent-bob") > updatesBefore; }));
    EXPECT_EQ(client->GetParticipantAppearance("silent-bob"), bob);
    Announce(*connection, "room-roster", {{"videoroom", "event"}, {"leaving", "silent-bob"}});
    ASSERT_TRUE(WaitFor([&] { return client->GetParticipantAppearance("silent-bob") == 0; })) << log.Text();
    announce({cases[0]});
    ASSERT_TRUE(WaitFor([&] { return client->GetParticipantAppearance("silent-bob") != 0; })) << log.Text();
    EXPECT_FALSE(appearances.count(client->GetParticipantAppearance("silent-bob")));
    End(connection);
}

TEST_F(OwnServerSignalingTest, RoomReallocationDestroysTheSessionAndReconnects)
{
    DebugLog log;
    auto dave = MakeDelegate("room-gamma", "dave");
    auto connection = Join(dave);
    ASSERT_TRUE(WaitFor([&] { return dave->Count("RoomConnectionComplete") == 1; }));
    const uint64_t oldSession = connection->GetSignalingClient()->GetSessionID();
    Request(*connection, {{"request", "test_reallocate"}, {"room", "room-gamma"}});
    ASSERT_TRUE(WaitFor([&] { return dave->Count("RoomConnectionComplete") == 2; })) << log.Text();
    EXPECT_TRUE(log.Contains("Room has been reallocated"));
    EXPECT_TRUE(log.Contains("Destroying Janus API session: " + std::to_string(oldSession)));
    EXPECT_NE(connection->GetSignalingClient()->GetSessionID(), oldSession);
    End(connection);
}

// A server that takes our camera's publication and never answers it (its plug-in stuck, its
// transport alive) does not hold the join for good: the attempt counts as a failed connection after
// a bound, and the connection starts over with a session of its own.
TEST_F(OwnServerSignalingTest, APublicationLeftUnansweredFailsTheJoinAndTheConnectionStartsOver)
{
    DebugLog log;
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    auto lobby = Join(MakeDelegate("room-delta", "lobby"));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Room join sequence complete"); })) << log.Text();
    Request(*lobby, {{"request", "test_silent_publish"}, {"silent", true}});

    auto erin = std::make_shared<PublishingDelegate>("room-delta", "erin", StreamIdOf("erin"));
    auto connection = Join(erin, Backend::AuthToken{Backend::AuthTokenType::Bearer, "user-access-token"}, true);
    ASSERT_TRUE(WaitFor([&] { return log.CountOf("\"request\":\"publish\"") == 1; })) << log.Text();
    const uint64_t firstSession = connection->GetSignalingClient()->GetSessionID();
    ASSERT_TRUE(WaitFor([&] { return log.Contains("The primary stream did not come up within 20 s"); }, 30000))
        << log.Text();
    EXPECT_TRUE(WaitFor([&] { return log.CountOf("\"request\":\"publish\"") == 2; }, 15000)) << log.Text();
    EXPECT_NE(connection->GetSignalingClient()->GetSessionID(), firstSession);
    EXPECT_EQ(erin->Count("RoomConnectionComplete"), 0);

    Request(*lobby, {{"request", "test_silent_publish"}, {"silent", false}});
    End(connection);
    End(lobby);
}

TEST_F(OwnServerSignalingTest, StreamKeyConnectionHidesItsKeyAndOverridesItsIdentity)
{
    DebugLog log;
    auto erin = std::make_shared<FakeRoomDelegate>("room-delta", "erin", "screenshare|core-1|erin");
    erin->primaryStreamName = "";
    StreamKeyConnectionParameters parameters;
    parameters.streamKey = "sk-very-secret-key";
    parameters.deviceId = "device-9";
    auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), erin, Server(), parameters,
                                                            false, SubscriptionOptions());
    connection->Init();
    ASSERT_TRUE(connection->Connect());
    ASSERT_TRUE(WaitFor([&] { return erin->Count("RoomConnectionComplete") == 1; })) << log.Text();
    EXPECT_EQ(connection->GetSignalingURL(), server->Url() + "/?roomId=room-delta&token=sk-very-secret-key&deviceId=device-9");
    EXPECT_FALSE(log.Contains("sk-very-secret-key"));
    EXPECT_TRUE(log.Contains("/?roomId=room-delta&token=***&deviceId=device-9"));
    EXPECT_TRUE(log.Contains("\"halvoren_params\":{\"id_override\":\"screenshare|core-1|erin\"}"));
    EXPECT_TRUE(log.Contains("\"halvoren_params\":{\"display_override\":\"Remote Screenshare\","
                             "\"id_override\":\"screenshare|core-1|erin\"}"));
    End(connection);
}

// On the own servers a published stream is announced on the primary handle with its properties, every
// value a string, and its end is announced when the session goes; a configure there names only the media
// that are set, and always the data channel.
TEST_F(OwnServerSignalingTest, APublishedStreamIsAnnouncedAndAConfigureNamesOnlyWhatIsSet)
{
    DebugLog log;
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    auto gina = std::make_shared<PublishingDelegate>("room-zeta", "gina", StreamIdOf("gina"));
    auto connection = Join(gina, Backend::AuthToken{Backend::AuthTokenType::Bearer, "user-access-token"}, true);
    ASSERT_TRUE(WaitFor([&] { return gina->Count("RoomConnectionComplete") == 1; }, 20000)) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return log.Contains("native_stream_started"); })) << log.Text();

    const json start = SentBody(log, "start_native_desktop_stream");
    ASSERT_TRUE(start.is_object()) << log.Text();
    for (const char* key : {"streamId", "streamType", "resolution", "framerate", "colorSpace", "userId", "roomId",
                            "platform", "os"})
        EXPECT_TRUE(start.contains(key) && start[key].is_string()) << key;
    EXPECT_EQ(start.value("streamId", ""), gina->primaryStreamId);
    EXPECT_EQ(start.value("streamType", ""), StreamUtils::GetStreamTypeName(StreamType::Participant));
    EXPECT_EQ(start.value("roomId", ""), "room-zeta");
    EXPECT_EQ(start.value("client_version", ""), "1.0");
    const std::string rate = start.value("framerate", "");
    EXPECT_EQ(rate.size() - rate.find('.'), 7u) << rate; // six digits after the point
    EXPECT_TRUE(json::parse(start.value("colorSpace", ""), nullptr, false).is_object()) << start.dump();
    EXPECT_EQ(start.value("platform", ""), Diagnostics::GetAppPlatform() + " " + Diagnostics::GetAppVersion());
    EXPECT_EQ(start.value("os", ""), Diagnostics::GetOperatingSystem() + " " + Diagnostics::GetOSVersion());

    JanusVideoRoomClient* client = connection->GetSignalingClient();
    const struct {
        const char* name;
        StreamComponentConfiguration configuration;
        bool restart;
        json body;
    } configures[] = {
        {"video off", {false, std::nullopt}, false,
         {{"request", "configure"}, {"video", false}, {"data", true}, {"client_version", "1.0"}}},
        {"both on", {true, true}, false,
         {{"request", "configure"}, {"video", true}, {"audio", true}, {"data", true}, {"client_version", "1.0"}}},
        {"nothing set, restart", {std::nullopt, std::nullopt}, true,
         {{"request", "configure"}, {"data", true}, {"restart", true}, {"client_version", "1.0"}}},
    };
    for (const auto& c : configures) {
        const auto message = client->ComposeStreamConfigureMessage(
            77, {JanusVideoRoomClient::StreamComponent()}, c.configuration, c.restart);
        EXPECT_EQ(message.json["body"], c.body) << c.name;
        EXPECT_EQ(message.json.value("handle_id", uint64_t(0)), 77u) << c.name;
    }

    End(connection);
    const json end = SentBody(log, "end_native_desktop_stream");
    EXPECT_EQ(end, json({{"request", "end_native_desktop_stream"}, {"streamId", gina->primaryStreamId},
                         {"client_version", "1.0"}}))
        << log.Text();
}

TEST_F(OwnServerSignalingTest, TokenConnectionWithoutTokenOpensNothing)
{
    DebugLog log;
    auto frank = MakeDelegate("room-epsilon", "frank");
    auto connection = Join(frank, std::nullopt);
    QTest::qWait(300);
    EXPECT_TRUE(log.Contains("ERROR  : [Signaling] Janus API token not available"));
    EXPECT_FALSE(log.Contains("\"janus\":\"create\""));
    EXPECT_EQ(frank->Count("RoomConnectionComplete"), 0);
    connection->Terminate();
}

} // namespace
} // namespace Halvoren::Test
