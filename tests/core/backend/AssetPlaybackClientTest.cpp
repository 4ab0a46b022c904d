// The room's asset-playback sidecar client against a fake sidecar (REST and a secure WebSocket on
// loopback with the test CA): the incoming message table, the exact outgoing frames, reconnection,
// the REST requests with their escaped stream IDs, and the refusal of plain addresses.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "backend/AuthenticationProvider.h"
#include "backend/DAMServiceClient.h"
#include "FakeServiceFixture.h"
#include "log/Logger.h"
#include "ScriptedAuth0Delegate.h"
#include "support/FakeModeration.h"
#include "support/LogTail.h"

using namespace std::chrono_literals;
using namespace Halvoren;
using namespace Halvoren::Backend;
using namespace Halvoren::Test;

namespace {

// Most tests build a real DAMServiceClient for "room-1" and let it find its sidecar: its lookup
// request is answered with the fixture's `httpUrl` and `wssUrl`, and it then opens the socket
// served by `sidecar`. Frames pushed from there come back as signals, kept as text in `events`;
// frames sent by the client are read from the sidecar's record, and REST calls from the fake
// service's. Both addresses must be set before a client is built. All clients use the same access
// token, so the last test can search the log for that one string.
const std::string kDamToken = "dam-access-token-7f3a";
const QString kSocketPath = "/dam/ws";
const QString kLookupPath = "/admin-api/api/rooms/room-1/sidecar/dam";

// Puts every field of every stream into one line, so a single comparison covers them all. The
// flags are digits without a separator: "01" is not paused but buffering, and "10" may remove the
// stream but not control it.
std::string DescribeStreams(const std::list<DAMServiceClient::Stream>& streams)
{
    std::string text = "status[";
    for (const auto& s : streams) {
        // QString::number writes 0.5 as "0.5", where std::to_string would give "0.500000".
        text += s.id + "," + s.ownerId + "," + s.videoUrl + "," + std::to_string(s.isPaused) + std::to_string(s.isBuffering)
                + "," + QString::number(s.volume).toStdString() + "," + std::to_string(s.progressMilliseconds) + ","
                + std::to_string(s.durationMilliseconds) + "," + std::to_string(s.permissions.canRemoveStream)
                + std::to_string(s.permissions.canControlPlayback) + "," + s.contentType + ","
                + std::to_string(int(s.type)) + ";";
    }
    return text + "]";
}

// A complete, valid entry from which the bad ones are derived by changing one field. The unknown
// "extra" is there to be ignored.
QJsonObject Stream(const QString& id)
{
    return {{"id", id},
            {"ownerId", "u-1"},
            {"isPaused", false},
            {"isBuffering", true},
            {"volume", 0.5},
            {"progressMilliseconds", 1500},
            {"permissions", QJsonObject{{"canRemoveStream", true}, {"canControlPlayback", false}}},
            {"durationMilliseconds", 60000},
            {"contentType", "video/mp4"},
            {"type", "box"},
            {"extra", "ignored"}};
}

// Works on its own copy, so calls can be nested. An undefined value removes the key, which is not
// the same as null: a null would stay in the object as a value.
QJsonObject With(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Wraps the entries in a playback status message; no entries give a valid message with an empty
// list.
QByteArray Status(const QJsonArray& streams)
{
    return QJsonDocument(QJsonObject{{"type", "shared-file-playback-status"}, {"streams", streams}}).toJson(QJsonDocument::Compact);
}

// A valid error message with a text no case uses. It is read as "error[1,marker]", which is what
// Deliver waits for.
const QByteArray kMarker = R"({"type":"shared-file-playback-error","error":"shared-file-playback","message":"marker","streamIds":[]})";

class AssetPlaybackClientTest : public FakeServiceFixture {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        // With debug messages in the file, the search for the token in the last test covers them
        // too.
        Logger::SetFileLogLevel(Logger::Debug);
        // The real delay is checked before it is replaced. The setting is static and stays at 20
        // ms for the whole suite, so after the next line the 2000 ms could no longer be seen.
        ASSERT_EQ(DAMServiceClient::ReconnectDelay(), 2000ms);
        DAMServiceClient::SetReconnectDelayForTesting(20ms);
    }

    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials(kDamToken), false);
        // The lambda reads the two addresses when the lookup arrives. That is why they can be
        // filled in below, and why a test can replace them before it builds a client.
        fake.On("POST", kLookupPath, [this](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"HttpUrl", httpUrl}, {"WssUrl", wssUrl}});
        });
        httpUrl = QString::fromStdString(fake.BaseUrl() + "/dam");
        wssUrl = QString::fromStdString("wss://127.0.0.1:" + fake.PortText()) + kSocketPath;
    }

    // Builds a client and returns it only once both ends agree that the socket is open. The
    // signals are connected before the waits, which are what lets the connection come about, so no
    // frame is missed.
    std::unique_ptr<DAMServiceClient> Connected()
    {
        // The sidecar's count goes on across clients, so the wait is for one more than now and not
        // for the first.
        const size_t before = sidecar.Connections();
        auto client = std::make_unique<DAMServiceClient>("room-1");
        QObject::connect(client.get(), &DAMServiceClient::PlaybackStatusUpdated,
                         [this](const std::list<DAMServiceClient::Stream>& streams) { events.push_back(DescribeStreams(streams)); });
        QObject::connect(client.get(), &DAMServiceClient::PlaybackErrorReceived,
                         [this](const DAMServiceClient::PlaybackErrorType& type, const std::string& message,
                                const std::vector<std::string>& ids) {
                             // The type is written as its number, followed by the message and the
                             // IDs: "error[2,gone,a,b]".
                             std::string text = "error[" + std::to_string(int(type)) + "," + message;
                             for (const auto& id : ids)
                                 text += "," + id;
                             events.push_back(text + "]");
                         });
        EXPECT_TRUE(sidecar.WaitForConnections(before + 1));
        // The sidecar can count the connection before the client has seen its handshake answered,
        // so both are awaited.
        EXPECT_TRUE(WaitFor([&] { return client->IsConnected(); }));
        return client;
    }

    // The events the frame gave, once the marker behind it has arrived.
    std::vector<std::string> Deliver(const QByteArray& frame)
    {
        events.clear();
        // Frames on one socket arrive in order. Once the marker is seen the frame before it has
        // been dealt with, so a frame that gives no signal shows as an empty list without a fixed
        // waiting time.
        sidecar.Push(frame);
        sidecar.Push(kMarker);
        EXPECT_TRUE(WaitFor([&] { return !events.empty() && events.back() == "error[1,marker]"; }));
        // Takes the marker's own event off again, leaving what the tested frame caused.
        events.pop_back();
        return events;
    }

    // Shares the fixture's fake service, so the lookup, the socket and the REST calls all use one
    // port unless a test changes the addresses.
    FakeModeration sidecar{fake, kSocketPath};
    QString httpUrl;
    QString wssUrl;
    std::vector<std::string> events;
};

} // namespace

TEST_F(AssetPlaybackClientTest, IncomingMessages)
{
    auto client = Connected();
    // The video address is not part of the message; the client joins it from the REST base and the
    // escaped stream ID, so "a/b?c" becomes "a%2Fb%3Fc".
    const std::string video = fake.BaseUrl() + "/dam/streams/";
    // The valid entry as DescribeStreams writes it: flags "01", volume 0.5, 1500 of 60000 ms,
    // permissions "10", and 0 for box. Fractions of milliseconds are cut towards zero, so in the
    // cases below 1500.9 gives 1500 and -2.7 gives -2.
    const std::string one = "s-1,u-1," + video + "s-1/videoplayer,01,0.5,1500,60000,10,video/mp4,0;";
    const struct {
        const char* name;
        QByteArray frame;
        // No events means that the whole frame was dropped. One incomplete stream takes a good one
        // with it, and a field of the wrong type is not converted. Only the integration is
        // lenient: an unknown text or a number there falls back to box and leaves a line in the
        // log, while a missing one drops the frame.
        std::vector<std::string> events;
        std::string logLine; // expected in the log; empty: none asked
    } cases[] = {
        {"empty list", Status({}), {"status[]"}, ""},
        {"one stream", Status({Stream("s-1")}), {"status[" + one + "]"}, ""},
        {"stream ID with a slash and a query", Status({Stream("a/b?c")}),
         {"status[a/b?c,u-1," + video + "a%2Fb%3Fc/videoplayer,01,0.5,1500,60000,10,video/mp4,0;]"}, ""},
        {"frameio", Status({With(Stream("s-1"), "type", "frameio")}),
         {"status[s-1,u-1," + video + "s-1/videoplayer,01,0.5,1500,60000,10,video/mp4,1;]"}, ""},
        {"other integration falls back", Status({With(Stream("s-1"), "type", "dropbox")}), {"status[" + one + "]"},
         "Failed to parse DAMIntegrationType, using default"},
        {"integration not a string falls back", Status({With(Stream("s-1"), "type", 3)}), {"status[" + one + "]"},
         "Failed to parse DAMIntegrationType, using default"},
        {"truncated milliseconds", Status({With(With(Stream("s-1"), "progressMilliseconds", 1500.9), "durationMilliseconds", -2.7)}),
         {"status[s-1,u-1," + video + "s-1/videoplayer,01,0.5,1500,-2,10,video/mp4,0;]"}, ""},
        {"second stream incomplete", Status({Stream("s-1"), With(Stream("s-2"), "contentType", QJsonValue::Undefined)}), {},
         "Error parsing received message"},
        {"no integration", Status({With(Stream("s-1"), "type", QJsonValue::Undefined)}), {}, "Error parsing received message"},
        {"paused as a number", Status({With(Stream("s-1"), "isPaused", 1)}), {}, "Error parsing received message"},
        {"volume as text", Status({With(Stream("s-1"), "volume", "1")}), {}, "Error parsing received message"},
        {"permissions incomplete", Status({With(Stream("s-1"), "permissions", QJsonObject{{"canRemoveStream", true}})}), {},
         "Error parsing received message"},
        {"streams not an array", R"({"type":"shared-file-playback-status","streams":{}})", {}, "Error parsing received message"},
        {"owner disconnect", R"({"type":"shared-file-playback-error","error":"file-playback-owner-disconnect","message":"gone","streamIds":["a","b"]})",
         {"error[2,gone,a,b]"}, ""},
        {"unknown error text", R"({"type":"shared-file-playback-error","error":"boom","message":"m","streamIds":[]})",
         {"error[0,m]"}, ""},
        {"error without a message", R"({"type":"shared-file-playback-error","error":"boom","streamIds":[]})", {},
         "Error parsing received message"},
        {"error IDs not strings", R"({"type":"shared-file-playback-error","error":"boom","message":"m","streamIds":[1]})", {},
         "Error parsing received message"},
        {"not JSON", "not json {", {}, "Error parsing received message: not json {"},
        {"an array", "[]", {}, "Error parsing received message: []"},
        // Destroying a value nested this deep recursed off the stack.
        {"150000 levels", "{\"type\":\"shared-file-playback-status\",\"streams\":" + QByteArray(150000, '[') +
                              QByteArray(150000, ']') + "}",
         {}, "WebSocket message dropped: nested deeper than 64 levels"},
        {"unsupported type", R"({"type":"shared-file-playback-hello"})", {},
         "Received unsupported message type: shared-file-playback-hello"},
        {"no type", R"({"streams":[]})", {}, ""},
        {"null type", R"({"type":null})", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tail for each case, made before the frame is pushed, so that the line it looks for
        // can come from this frame.
        LogTail log;
        EXPECT_EQ(Deliver(c.frame), c.events);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        }
        // A bad frame must not cost the connection; the next case goes through the same client.
        EXPECT_TRUE(client->IsConnected());
    }
}

TEST_F(AssetPlaybackClientTest, OutgoingFrames)
{
    auto client = Connected();
    const struct {
        const char* name;
        // The result must be positive for a message that was sent.
        std::function<int()> send;
        // Keys stand in alphabetical order because QJsonObject sorts them, which makes a
        // comparison of the raw text possible. Stopping has no action of its own: it is a pause
        // followed by an absolute seek to 0, and the order of the two frames counts.
        std::vector<QString> frames;
    } cases[] = {
        {"play", [&] { return client->PlayStream("s/1"); },
         {R"({"action":"play","streamId":"s/1","type":"shared-file-playback-action"})"}},
        {"pause", [&] { return client->PauseStream("s"); },
         {R"({"action":"pause","streamId":"s","type":"shared-file-playback-action"})"}},
        {"stop", [&] { return client->StopStream("s"); },
         {R"({"action":"pause","streamId":"s","type":"shared-file-playback-action"})",
          R"({"action":"seek","actionParams":{"milliseconds":0,"relative":false},"streamId":"s","type":"shared-file-playback-action"})"}},
        {"seek", [&] { return client->SeekStream("s", -4500, true); },
         {R"({"action":"seek","actionParams":{"milliseconds":-4500,"relative":true},"streamId":"s","type":"shared-file-playback-action"})"}},
        {"volume", [&] { return client->SetStreamVolume("é", 0.25); },
         {QString::fromUtf8(R"({"action":"setVolume","actionParams":{"volume":0.25},"streamId":"é","type":"shared-file-playback-action"})")}},
        {"buffering", [&] { return client->SetStreamStatus("s", true); },
         {R"({"streams":[{"id":"s","isBuffering":true}],"type":"shared-file-playback-client-status"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of the earlier cases stay in the record, so each case looks only at what was
        // added after this count.
        const size_t before = sidecar.TextFrames().size();
        EXPECT_GT(c.send(), 0);
        ASSERT_TRUE(sidecar.WaitForTextFrames(before + c.frames.size()));
        // The slice runs to the end of the record, so a surplus frame that has already arrived
        // fails the comparison too.
        const std::vector<QString> sent(sidecar.TextFrames().begin() + before, sidecar.TextFrames().end());
        EXPECT_EQ(sent, c.frames);
    }
}

TEST_F(AssetPlaybackClientTest, Reconnection)
{
    auto client = Connected();
    EXPECT_FALSE(client->IsReconnectPending());
    // A lost connection (1006) gives exactly one new handshake, with the token.
    for (int round = 0; round < 3; ++round) {
        // A count of handshakes, used next as a count of connections. The two are equal here
        // because every handshake so far has led to a connection.
        const size_t before = sidecar.Handshakes().size();
        sidecar.Drop();
        ASSERT_TRUE(sidecar.WaitForConnections(before + 1));
        ASSERT_TRUE(WaitFor([&] { return client->IsConnected(); }));
        // Exactly one more: a retry started twice for the same loss would show as two.
        EXPECT_EQ(sidecar.Handshakes().size(), before + 1);
        EXPECT_EQ(sidecar.Handshakes().back().Header("authorization"), QByteArray::fromStdString("Bearer " + kDamToken));
        // Connected again, so no further attempt may be waiting that would open a second socket
        // later.
        EXPECT_FALSE(client->IsReconnectPending());
    }
    // One signal per frame after three reconnections.
    EXPECT_EQ(Deliver(Status({})), std::vector<std::string>{"status[]"});
    // A normal close is final.
    sidecar.Close(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(WaitFor([&] { return !client->IsConnected(); }));
    EXPECT_FALSE(client->IsReconnectPending());
    // Four by now: the first connection and three reconnections. The second client makes it five
    // and its retry six, which is the + 2 below.
    const size_t handshakes = sidecar.Handshakes().size();
    // An abnormal close from the sidecar is retried.
    auto second = Connected();
    sidecar.Close(QWebSocketProtocol::CloseCodeGoingAway);
    ASSERT_TRUE(sidecar.WaitForHandshakes(handshakes + 2));
    // The first client still exists at this point, so a late attempt of its own after the normal
    // close would raise this number as well.
    EXPECT_EQ(sidecar.Handshakes().size(), handshakes + 2);
    EXPECT_EQ(sidecar.Handshakes().back().target, kSocketPath.toUtf8());
}

TEST_F(AssetPlaybackClientTest, DestructionClosesNormally)
{
    auto client = Connected();
    client.reset();
    // The close frame reaches the sidecar only while the event loop runs, hence the wait after the
    // client is already gone.
    ASSERT_TRUE(WaitFor([&] { return !sidecar.Closes().empty(); }));
    // 1000 is the code of a normal close, the one after which no side expects a reconnection.
    EXPECT_EQ(sidecar.Closes().back(), std::make_pair(1000, QStringLiteral("Deleting DAMServiceClient")));
}

// A socket on a host that is not the service's used to get the token as well.
TEST_F(AssetPlaybackClientTest, PlainOrForeignAddressesAreRefused)
{
    const QString port = QString::fromStdString(fake.PortText());
    const struct {
        QString http;
        QString wss;
    } cases[] = {
        {"http://127.0.0.1:1/dam", "wss://127.0.0.1:1/dam/ws"},
        {"https://127.0.0.1:1/dam", "ws://127.0.0.1:1/dam/ws"},
        {"https://127.0.0.1:1/dam", "https://127.0.0.1:1/dam/ws"},
        // The same sidecar under a name that is not the service's host.
        {"https://127.0.0.1:1/dam", "wss://localhost:" + port + kSocketPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wss.toStdString());
        httpUrl = c.http;
        wssUrl = c.wss;
        LogTail log;
        // Built directly, because Connected would wait for a connection that must not come.
        DAMServiceClient client("room-1");
        ASSERT_TRUE(WaitForLogLines("Refusing the sidecar's addresses", 1));
        ASSERT_TRUE(WaitFor([&] { return log.Contains("Refusing the sidecar's addresses"); }));
        // The refusal is final; trying the same addresses again later would change nothing.
        EXPECT_FALSE(client.IsReconnectPending());
        EXPECT_EQ(sidecar.Handshakes().size(), 0u);
        // No REST service either: nothing can carry the token.
        EXPECT_EQ(Describe(client.StartStream("f", PlaybackControlPrivileges::OnlyLocal)), "|Failed to start a stream|0");
    }
}

TEST_F(AssetPlaybackClientTest, BeforeTheSidecarIsKnown)
{
    // The lookup is never answered by the handler, so the client stays in the state between its
    // creation and the arrival of the addresses.
    fake.On("POST", "/admin-api/api/rooms/nowhere/sidecar/dam", [](const ReceivedRequest&) { return std::nullopt; });
    DAMServiceClient client("nowhere");
    // Waits until the lookup is really under way, so the calls below meet a client that has asked
    // and not one that has yet to begin.
    ASSERT_TRUE(fake.WaitForRequests(1));
    EXPECT_EQ(Describe(client.StartStream("f", DAMIntegrationType::Box, PlaybackControlPrivileges::OnlyLocal)),
              "|Failed to start a stream|0");
    EXPECT_EQ(Describe(client.StartStream("https://x/y.mov", PlaybackControlPrivileges::OnlyLocal)),
              "|Failed to start a stream|0");
    EXPECT_EQ(Describe(client.RemoveStream("s")), "|Failed to remove a stream|0");
    // Reading is gentler than acting: without a sidecar the file info succeeds with an empty
    // entity and the video address is an empty string, while starting and removing fail with
    // status 0, as no reply was received.
    EXPECT_EQ(Value(client.GetFileInfo("s")), DAMItemEntity());
    EXPECT_EQ(client.GetVideoURL("s"), "");
    // The lookup held until now is answered with a failure, so no request is left stalled at the
    // end of the test.
    fake.AnswerStalled(FakeResponse{500, {}, {}});
}

TEST_F(AssetPlaybackClientTest, RestRequests)
{
    auto client = Connected();
    // Removes the lookup that Connected caused, so that TakeRequest finds the REST call.
    fake.ClearRequests();
    const struct {
        const char* name;
        std::function<QFuture<void>()> call;
        QByteArray method;
        // Stream IDs are escaped as one path segment: "../x?y" is sent as "..%2Fx%3Fy" and can
        // neither climb out of "streams/" nor start a query.
        QByteArray target;
        // A library file is named by "fileId" and its integration, a link by "filePath" with the
        // integration "url". Values outside the enums are sent as "box" and "AllParticipants".
        QByteArray body;
    } cases[] = {
        {"library file", [&] { return client->StartStream("f 1", DAMIntegrationType::FrameIO, PlaybackControlPrivileges::AllParticipants).then([](std::string) {}); },
         "POST", "/dam/streams/start", R"({"controlPermissions":"AllParticipants","fileId":"f 1","integration":"frameio"})"},
        {"library file, values outside", [&] { return client->StartStream("f", DAMIntegrationType(7), PlaybackControlPrivileges(9)).then([](std::string) {}); },
         "POST", "/dam/streams/start", R"({"controlPermissions":"AllParticipants","fileId":"f","integration":"box"})"},
        {"link", [&] { return client->StartStream("https://x/a.mov", PlaybackControlPrivileges::OnlyLocal).then([](std::string) {}); },
         "POST", "/dam/streams/start", R"({"controlPermissions":"OnlyLocal","filePath":"https://x/a.mov","integration":"url"})"},
        {"file info", [&] { return client->GetFileInfo("../x?y").then([](DAMItemEntity) {}); }, "GET",
         "/dam/streams/..%2Fx%3Fy", ""},
        {"remove", [&] { return client->RemoveStream("a/b"); }, "DELETE", "/dam/streams/a%2Fb", ""},
    };
    // One reply serves all three kinds of call: "streamId" for a start, the type, ID and name for
    // the file info, and the status alone for a removal.
    Answer(FakeResponse::Data(QJsonObject{{"streamId", "new"}, {"type", "file"}, {"id", "f"}, {"name", "n"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(c.call()), "ok");
        const ReceivedRequest request = TakeRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("authorization"), QByteArray::fromStdString("Bearer " + kDamToken));
    }
    const struct {
        FakeResponse reply;
        // A start needs status 200 and a stream ID that is not empty. Anything else is unknown
        // content, even when the reply carries the service's own errors.
        std::string start;
        // A removal does not look at the stream ID, so an empty one is fine, but it passes on the
        // service's errors: "c|m|200" where the start gives unknown content.
        std::string remove;
    } replies[] = {
        {FakeResponse::Data(QJsonObject{{"streamId", "new"}}), "ok", "ok"},
        {FakeResponse::Data(QJsonObject{{"streamId", "new"}}, 201), UnknownContent(201), UnknownContent(201)},
        {FakeResponse::Data(QJsonObject{{"streamId", ""}}), UnknownContent(200), "ok"},
        {FakeResponse::Errors(QJsonObject{{"code", "c"}, {"message", "m"}}, 200), UnknownContent(200), "c|m|200"},
    };
    for (const auto& r : replies) {
        Answer(r.reply);
        EXPECT_EQ(Describe(client->StartStream("f", DAMIntegrationType::Box, PlaybackControlPrivileges::OnlyLocal)), r.start);
        EXPECT_EQ(Describe(client->RemoveStream("s")), r.remove);
    }
}

// The service places a room's sidecar on a server of its own: its REST half is not the API's origin,
// and every request there acts for the signed-in user. The token goes to that server and to no
// other that is not the service's.
TEST_F(AssetPlaybackClientTest, TheSidecarsOwnServerGetsTheTokenWithEveryRequest)
{
    // A second server on a port of its own, which makes it another origin than the API although
    // the host is the same.
    FakeService own;
    own.SetFallback([](const ReceivedRequest&) {
        return FakeResponse::Data(QJsonObject{{"streamId", "new"}, {"type", "file"}, {"id", "f"}, {"name", "n"}});
    });
    const struct {
        const char* name;
        std::string base;
        // Left empty where the requests must come without the header.
        QByteArray authorization;
        // Only whether this is null counts below; the text searched for is written out there.
        const char* logged;
    } cases[] = {
        {"the sidecar's own port", own.BaseUrl() + "/dam", QByteArray::fromStdString("Bearer " + kDamToken), nullptr},
        {"a name that is not the service's", own.BaseUrl("localhost") + "/dam", {},
         "The sidecar's requests go without the token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the REST half moves. The socket address stays on the fixture's sidecar, so
        // Connected works in both cases.
        httpUrl = QString::fromStdString(c.base);
        LogTail log;
        auto client = Connected();
        own.ClearRequests();
        const std::function<QFuture<void>()> calls[] = {
            [&] { return client->StartStream("f", DAMIntegrationType::Box, PlaybackControlPrivileges::OnlyLocal).then([](std::string) {}); },
            [&] { return client->StartStream("https://x/a.mov", PlaybackControlPrivileges::OnlyLocal).then([](std::string) {}); },
            [&] { return client->GetFileInfo("s").then([](DAMItemEntity) {}); },
            [&] { return client->RemoveStream("s"); },
        };
        for (const auto& call : calls)
            EXPECT_EQ(Describe(call()), "ok");
        // Four calls and four requests here, so none of them went to the API's server instead.
        ASSERT_EQ(own.Requests().size(), 4u);
        // The foreign name does not stop the requests, unlike a foreign socket address, which is
        // refused: they are sent and succeed, but without the token.
        for (const ReceivedRequest& request : own.Requests())
            EXPECT_EQ(request.Header("authorization"), c.authorization) << request.target.toStdString();
        EXPECT_EQ(log.Contains("The sidecar's requests go without the token"), c.logged != nullptr);
        EXPECT_FALSE(log.Contains(kDamToken));
    }
}

TEST_F(AssetPlaybackClientTest, AddressJoining)
{
    const AuthToken token{AuthTokenType::Bearer, "t"};
    const struct {
        // With or without a slash at its end the base gives the same address, so exactly one slash
        // joins the parts. An empty base leaves a path that begins with the slash.
        std::string base;
        std::string url;
        std::string video;
    } cases[] = {
        {"https://h/p", "https://h/p/streams/start", "https://h/p/streams/abc/videoplayer"},
        {"https://h/p/", "https://h/p/streams/start", "https://h/p/streams/abc/videoplayer"},
        {"", "/streams/start", "/streams/abc/videoplayer"},
    };
    for (const auto& c : cases) {
        DAMAPIService service(token, c.base);
        EXPECT_EQ(service.GetUrl("streams/start"), c.url);
        EXPECT_EQ(service.GetVideoURL("abc"), c.video);
    }
    // "/", "?" and "#" are all escaped; a bare "#" would cut the address off at that point.
    EXPECT_EQ(DAMAPIService(token, "https://h").GetVideoURL("a/b?c#d"), "https://h/streams/a%2Fb%3Fc%23d/videoplayer");
    EXPECT_EQ(GetControlPrivilegesValue(PlaybackControlPrivileges::OnlyLocal), "OnlyLocal");
    // A value outside the enum gives the wider permission, as in the REST bodies above.
    EXPECT_EQ(GetControlPrivilegesValue(PlaybackControlPrivileges(-1)), "AllParticipants");
}

// Last: the whole run's log holds no token.
TEST_F(AssetPlaybackClientTest, LogHoldsNoToken)
{
    // Tests of a suite run in the order they are written unless shuffled, so a new test belongs
    // above this one for its log to be searched as well.
    EXPECT_EQ(CountLogLines(kDamToken), 0);
}
