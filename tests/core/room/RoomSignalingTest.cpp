// Signalling against a real Janus with its stock video-room plug-in (server kinds 2 and 3).
#include <gtest/gtest.h>


#include "core/room/FakeRoomDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/JanusRelay.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {
namespace {

class RoomSignalingTest : public JanusSuite<RoomSignalingTest> {
protected:
    std::shared_ptr<FakeRoomDelegate> MakeDelegate(const std::string& roomNumber, const std::string& user)
    {
        return std::make_shared<FakeRoomDelegate>(roomNumber, user, "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a3" + user.substr(0, 1) + "|" + user);
    }

    std::shared_ptr<VideoRoomConnection> Connect(const std::shared_ptr<FakeRoomDelegate>& delegate, int serverKind,
                                                 GenericJanusVideoRoomParameters parameters, bool subscribe = true,
                                                 const std::string& url = "")
    {
        ServerConnectionParameters serverParameters;
        serverParameters.signalingUrl = url.empty() ? server->Url() : url;
        serverParameters.serverKind = serverKind;
        parameters.roomId = delegate->roomId;
        SubscriptionOptions options;
        options.subscribe = subscribe;
        auto connection = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), delegate,
                                                                serverParameters, parameters, false, options);
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        return connection;
    }
};

TEST_F(RoomSignalingTest, GenericRoomIsCreatedJoinedAndReported)
{
    DebugLog log;
    auto delegate = MakeDelegate("4101", "alice");
    auto connection = Connect(delegate, 3, {});
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }));

    // The outgoing streams are asked for first, from within the join; the completion comes from the event loop.
    const auto events = delegate->Events();
    const auto start = std::find(events.begin(), events.end(), "StartOutgoingStreams");
    const auto complete = std::find(events.begin(), events.end(), "RoomConnectionComplete");
    EXPECT_LT(start, complete);

    const std::string text = log.Text();
    const size_t create = text.find("\"janus\":\"create\"");
    const size_t attach = text.find("\"plugin\":\"janus.plugin.videoroom\"");
    const size_t exists = text.find("\"request\":\"exists\",\"room\":4101");
    const size_t createRoom = text.find("\"audiocodec\":\"multiopus,opus,l16,l16-48\"");
    const size_t list = text.find("\"request\":\"listparticipants\",\"room\":4101");
    const size_t join = text.find("\"metadata\":{\"stream_id\":\"" + delegate->primaryStreamId + "\"}");
    for (size_t at : {create, attach, exists, createRoom, list, join})
        ASSERT_NE(at, std::string::npos) << text;
    EXPECT_LT(create, attach);
    EXPECT_LT(attach, exists);
    EXPECT_LT(exists, createRoom);
    EXPECT_LT(createRoom, list);
    EXPECT_LT(list, join);
    EXPECT_TRUE(log.Contains("\"fir_freq\":10,\"notify_joining\":true,\"publishers\":10,\"request\":\"create\","
                             "\"require_pvtid\":true,\"room\":4101,\"videocodec\":\"vp8,vp9,av1,h265,h264\""));
    EXPECT_TRUE(log.Contains("Skipping primary outgoing stream setup"));
    EXPECT_FALSE(log.Contains("client_version"));
    connection->Disconnect();
    connection->Terminate();
}

TEST_F(RoomSignalingTest, MissingPresenterRoomIsReportedWithSignedTokenAndTokenIsNeverLogged)
{
    JanusServer::Options options;
    options.tokenAuthSecret = "test-secret-for-tokens";
    JanusServer secured(options);
    ASSERT_TRUE(secured.Start());
    DebugLog log;
    auto delegate = MakeDelegate("4102", "bob");
    GenericJanusVideoRoomParameters parameters;
    parameters.apiToken = secured.MakeSignedToken({"janus.plugin.videoroom"});
    parameters.pin = "2468";
    auto connection = Connect(delegate, 2, parameters, true, secured.Url());
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomDoesNotExist") == 1; })) << log.Text();
    QTest::qWait(200);
    EXPECT_EQ(delegate->Count("RoomConnectionComplete"), 0);
    EXPECT_FALSE(log.Contains("\"request\":\"create\""));
    EXPECT_TRUE(log.Contains("\"token\":\"***\""));
    EXPECT_FALSE(log.Contains(parameters.apiToken));
    // Every message carries the token, the keep-alive too, and the secured server takes them all.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("\"janus\":\"keepalive\""); })) << log.Text();
    QTest::qWait(200);
    const std::vector<std::string> sent = log.SentMessages();
    for (const std::string& line : sent)
        EXPECT_NE(line.find("\"token\":\"***\""), std::string::npos) << line;
    EXPECT_GE(sent.size(), 4u);
    EXPECT_FALSE(log.Contains("Janus error: 403"));
    connection->Disconnect();
    connection->Terminate();
}

TEST_F(RoomSignalingTest, ParticipantsWithoutMediaAreAnnouncedButNeverSubscribed)
{
    DebugLog log;
    auto first = MakeDelegate("4103", "carol");
    auto firstConnection = Connect(first, 3, {});
    ASSERT_TRUE(WaitFor([&] { return first->Count("RoomConnectionComplete") == 1; }));

    auto second = MakeDelegate("4103", "dave");
    auto secondConnection = Connect(second, 3, {});
    ASSERT_TRUE(WaitFor([&] { return second->Count("RoomConnectionComplete") == 1; })) << log.Text();
    // Janus lists a participant without media only as an attendee (by its numeric ID, as it has no
    // stream metadata); the one already in the room hears of the newcomer only as "joining".
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Janus plugin event: new participant joining"); }));
    ASSERT_EQ(second->LastParticipantList().size(), 1u) << log.Text();
    EXPECT_FALSE(second->LastParticipantList()[0].empty());
    EXPECT_TRUE(first->LastParticipantList().empty());
    EXPECT_FALSE(log.Contains("\"ptype\":\"subscriber\""));

    secondConnection->Disconnect();
    secondConnection->Terminate();
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Janus plugin event: publisher left room"); })) << log.Text();
    EXPECT_TRUE(first->LastParticipantList().empty());
    firstConnection->Disconnect();
    firstConnection->Terminate();
}

TEST_F(RoomSignalingTest, BadInputIsLoggedAndDropped)
{
    auto delegate = MakeDelegate("4104", "erin");
    auto connection = Connect(delegate, 3, {});
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }));
    DebugLog log;
    JanusVideoRoomClient* client = connection->GetSignalingClient();
    for (const char* text : {
             "not json {",
             "[1,2,3]",
             "{\"janus\":5}",
             "{\"janus\":\"success\",\"transaction\":\"NoSuchTransaction\"}",
             "{\"janus\":\"webrtcup\",\"sender\":987654}",
             "{\"janus\":\"event\",\"sender\":987654,\"plugindata\":{\"plugin\":\"janus.plugin.videoroom\","
             "\"data\":{\"error_code\":428,\"error\":7}}}",
             "{\"janus\":\"event\",\"plugindata\":{\"data\":{\"leaving\":{\"id\":1}}}}",
             "{\"janus\":\"event\",\"plugindata\":{\"data\":{\"event\":\"recording_started\",\"recording_id\":42}}}",
             "{\"janus\":\"event\",\"plugindata\":{\"data\":{\"publishers\":[{\"id\":-5,\"display\":3,"
             "\"streams\":[{\"type\":\"video\",\"mindex\":\"x\"}]}]}}}",
             "{\"janus\":\"error\",\"error\":{\"code\":403,\"reason\":\"late\"}}",
         })
        client->OnTextMessageReceived(QString::fromUtf8(text));
    QTest::qWait(700);
    EXPECT_TRUE(log.Contains("Ignoring malformed WebSocket message"));
    EXPECT_EQ(log.CountOf("Ignoring non-Janus message"), 2u);
    EXPECT_TRUE(log.Contains("Transaction not found: NoSuchTransaction"));
    EXPECT_TRUE(log.Contains("No remote participant ID found for handle ID 987654"));
    EXPECT_TRUE(log.Contains("Ignoring malformed recording event"));
    // A Janus error after the join is only logged: no failure, no reconnection.
    EXPECT_TRUE(log.Contains("Janus error: 403 late"));
    EXPECT_EQ(connection->GetStatus(), VideoRoomConnection::Connected);
    EXPECT_EQ(delegate->Count("RoomConnectionComplete"), 1);
    EXPECT_EQ(connection->GetRecordingID(), "");

    // The connection still works: a new participant is seen.
    auto other = MakeDelegate("4104", "frank");
    auto otherConnection = Connect(other, 3, {});
    ASSERT_TRUE(WaitFor([&] { return other->Count("RoomConnectionComplete") == 1; }));
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Janus plugin event: new participant joining"); }));
    otherConnection->Disconnect();
    otherConnection->Terminate();
    connection->Disconnect();
    connection->Terminate();
}

// Frames the media server could send that no real one does: nested far deeper than any message (a
// JSON dump or copy of it would recurse off the stack), larger than any, and a large one that is
// still a message but only shown cut short in the log.
TEST_F(RoomSignalingTest, DeepAndHugeFramesFromTheServerAreDroppedAndTheRoomGoesOn)
{
    JanusRelay relay(server->Url());
    ASSERT_TRUE(relay.Listen());
    auto delegate = MakeDelegate("4109", "nina");
    auto connection = Connect(delegate, 3, {}, true, relay.Url());
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }));
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string padding(300000, 'p');
    const std::string huge = R"({"janus":"event","x":")" + std::string(8u << 20, 'x') + "\"}";
    const std::string large = R"({"janus":"event","transaction":"Unknown1","x":")" + padding + "\"}";
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"150000 levels", R"({"janus":"event","plugindata":{"data":)" + nested(150000) + "}}",
         "WebSocket message dropped: nested deeper than 64 levels"},
        {"65 levels", R"({"janus":"slowlink","x":)" + nested(64) + "}",
         "WebSocket message dropped: nested deeper than 64 levels"},
        {"over 8 MiB", huge,
         "WebSocket message dropped: " + std::to_string(huge.size()) + " bytes, over the limit of 8388608"},
        {"large but real", large,
         "Received WebSocket message (event, transaction Unknown1): " + large.substr(0, 1024) + "... (" +
             std::to_string(large.size()) + " bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DebugLog log;
        relay.SendToClients(c.text);
        EXPECT_TRUE(WaitFor([&] { return log.Contains(c.logged); })) << log.Text().substr(0, 4000);
        EXPECT_FALSE(log.Contains(padding)) << "a message is never logged whole";
        EXPECT_LT(log.Text().size(), 20000u);
    }
    EXPECT_EQ(connection->GetStatus(), VideoRoomConnection::Connected);

    // The connection still works: a new participant is seen.
    DebugLog log;
    auto other = MakeDelegate("4109", "omar");
    auto otherConnection = Connect(other, 3, {});
    ASSERT_TRUE(WaitFor([&] { return other->Count("RoomConnectionComplete") == 1; }));
    EXPECT_TRUE(WaitFor([&] { return log.Contains("Janus plugin event: new participant joining"); })) << log.Text();
    EXPECT_EQ(delegate->Count("RoomConnectionComplete"), 1);
    otherConnection->Disconnect();
    otherConnection->Terminate();
    connection->Disconnect();
    connection->Terminate();
}

TEST_F(RoomSignalingTest, KilledServerIsReconnectedWithNewSessionAndOldSessionDestroyed)
{
    JanusServer restartable;
    ASSERT_TRUE(restartable.Start());
    DebugLog log;
    auto delegate = MakeDelegate("4105", "gina");
    auto connection = Connect(delegate, 3, {}, true, restartable.Url());
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }));
    const uint64_t oldSession = connection->GetSignalingClient()->GetSessionID();

    restartable.Kill();
    ASSERT_TRUE(WaitFor([&] { return connection->GetStatus() == VideoRoomConnection::Failed; }));
    ASSERT_TRUE(restartable.Start());
    ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 2; }, 15000)) << log.Text();
    EXPECT_NE(connection->GetSignalingClient()->GetSessionID(), oldSession);
    EXPECT_TRUE(log.Contains("Destroying Janus API session: " + std::to_string(oldSession)));
    // Qt does not learn a close code from a dropped connection; the socket error fails the connection.
    EXPECT_TRUE(log.Contains("WebSocket failed: error=1 ")) << log.Text();
    connection->Disconnect();
    connection->Terminate();
}

// Participants who join a room that does not exist yet, all at once, all find it missing and all create
// it; all but the first are told it exists now, and they join it as well.
TEST_F(RoomSignalingTest, ParticipantsWhoCreateANewRoomAtOnceAllJoin)
{
    DebugLog log;
    std::vector<std::pair<std::shared_ptr<FakeRoomDelegate>, std::shared_ptr<VideoRoomConnection>>> joiners;
    for (const char* user : {"jack", "kate", "liam", "mona"}) {
        auto delegate = MakeDelegate("4108", user);
        joiners.emplace_back(delegate, Connect(delegate, 3, {}));
    }
    // Not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto& joiner : joiners)
        EXPECT_TRUE(WaitFor([&] { return joiner.first->Count("RoomConnectionComplete") == 1; }, 15000)) << log.Text();
    EXPECT_GE(log.CountOf("Room successfully created") + log.CountOf("Room was created by another participant"), 1u);
    EXPECT_FALSE(log.Contains("Failed to handle incoming message"));
    for (const auto& [delegate, connection] : joiners) {
        connection->Disconnect();
        connection->Terminate();
    }
}

// After a reconnect the session left behind is destroyed on the server that still runs it: over the
// old connection when that still works, otherwise over the new one. Janus's answer tells.
TEST_F(RoomSignalingTest, ReconnectDestroysTheOldSessionOnTheServer)
{
    struct Case {
        const char* name;
        std::function<void(VideoRoomConnection&, JanusRelay&)> fail;
        size_t destroyedOver; // the relay's connection number
    };
    const std::vector<Case> cases = {
        // The client gives up on a connection that still works, as on a missed pong or a failed
        // peer connection.
        {"given up", [](VideoRoomConnection& connection, JanusRelay&) { connection.OnConnectionFailed(); }, 0},
        // The network drops the connection; Janus keeps the session until it times out.
        {"dropped", [](VideoRoomConnection&, JanusRelay& relay) { relay.DropClients(); }, 1},
    };
    int room = 4106;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JanusRelay relay(server->Url());
        ASSERT_TRUE(relay.Listen());
        DebugLog log;
        auto delegate = MakeDelegate(std::to_string(room++), "ivan");
        auto connection = Connect(delegate, 3, {}, true, relay.Url());
        ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 1; }));
        const uint64_t oldSession = connection->GetSignalingClient()->GetSessionID();

        c.fail(*connection, relay);
        ASSERT_TRUE(WaitFor([&] { return delegate->Count("RoomConnectionComplete") == 2; }, 15000)) << log.Text();
        EXPECT_EQ(relay.ConnectionCount(), 2u);
        const auto destroy = relay.Request(c.destroyedOver, {{"janus", "destroy"}, {"session_id", oldSession}});
        ASSERT_FALSE(destroy.is_null()) << log.Text();
        nlohmann::json answer;
        EXPECT_TRUE(WaitFor([&] { return !(answer = relay.AnswerTo(c.destroyedOver, destroy)).is_null(); }));
        EXPECT_EQ(answer.value("janus", ""), "success") << answer.dump();
        connection->Disconnect();
        connection->Terminate();
    }
}

TEST_F(RoomSignalingTest, UnparsableRoomNumberOpensNothing)
{
    DebugLog log;
    auto delegate = MakeDelegate("12ab", "hank");
    auto connection = Connect(delegate, 2, {});
    QTest::qWait(300);
    EXPECT_TRUE(log.Contains("Failed to parse room ID (12ab)"));
    EXPECT_FALSE(log.Contains("\"janus\":\"create\""));
    connection->Terminate();
}

} // namespace
} // namespace Halvoren::Test
