// Remote applications against the fake service and a fake remote-app sidecar (REST and a secure
// WebSocket on loopback with the test CA): the control protocol and its signal order, the start in
// every order of stream and reply, the deadline, stopping, the clean-up of failed starts, health
// polls, and addresses that would carry the token or the stream key in the clear.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "backend/AuthenticationProvider.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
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

// Distinctive values, so that the last test can search the whole log for them.
const std::string kRemoteAppToken = "remote-app-access-token-91c2";
const std::string kStreamKey = "stream-key-secret-44d0";
const std::string kRemoteAppRoom = "room-1";
const QString kRemoteAppSocketPath = "/ra/ws";

// Runs the event loop for a while: only to give a fault the chance to show, never to wait for a result.
void Spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for about 5 ms at most, which keeps the overrun small.
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Describe, with the remote-app ID of a success.
std::string Outcome(QFuture<std::string> future)
{
    // The result is read only after a success, because reading it from a failed future would
    // throw. A start of sidecar sc-7 gives "ok:sc-7", a failed one just its description.
    const std::string outcome = Describe(future);
    return outcome == "ok" ? "ok:" + future.result() : outcome;
}

// One fake service plays both the API and the sidecar: the API lives under /admin-api, the sidecar
// under /ra. The handlers read the fixture's fields when a request arrives, so a test changes the
// behaviour by assigning to them, even in the middle of a start.
class RemoteAppServiceTest : public FakeServiceFixture {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base class's one, so the base's set-up has to be called
        // by hand.
        FakeServiceFixture::SetUpTestSuite();
        // The most talkative level used here gives the final search for secrets more to look
        // through.
        Logger::SetFileLogLevel(Logger::Debug);
        // The real durations are checked before the short ones replace them. The setters are
        // static, so the short poll interval and reconnect delay stay in force for all later
        // tests.
        ASSERT_EQ(RemoteAppService::StartDeadline(), 60000ms);
        ASSERT_EQ(RemoteAppService::PollInterval(), 1000ms);
        ASSERT_EQ(Sidecar::ReconnectDelay(), 2000ms);
        RemoteAppService::SetPollIntervalForTesting(10ms);
        Sidecar::SetReconnectDelayForTesting(20ms);
    }

    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        // Restored for each test, since some shorten it to 300 or 100 ms.
        RemoteAppService::SetStartDeadlineForTesting(60000ms);
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials(kRemoteAppToken), false);
        service = RemoteAppService::Instance();
        // Asked at the time of use, so a test can turn the same application's user from viewer
        // into owner by changing localUser.
        service->SetLocalUserIDSource([this] { return localUser; });
        httpUrl = QString::fromStdString(fake.BaseUrl()) + "/ra";
        // The host has to be the one the service itself is reached under; a socket address on any
        // other host is refused.
        wssUrl = QString::fromStdString("wss://127.0.0.1:" + fake.PortText()) + kRemoteAppSocketPath;

        fake.On("GET", "/admin-api/api/rooms/room-1/server", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"signalingUrl", "wss://127.0.0.1:8989/janus"}});
        });
        fake.On("POST", "/admin-api/api/rooms/room-1/sidecars", [this](const ReceivedRequest&) { return Record(); });
        // The path is put together once, here. Changing sidecarId later would alter the record but
        // not the routes.
        fake.On("GET", "/admin-api/api/sidecars/" + sidecarId, [this](const ReceivedRequest&) { return Record(); });
        fake.On("POST", "/admin-api/api/sidecars/" + sidecarId + "/config",
                [this](const ReceivedRequest&) { return configureReply; });
        fake.On("DELETE", "/admin-api/api/sidecars/" + sidecarId, [](const ReceivedRequest&) {
            return FakeResponse{200, {}, {}};
        });
        fake.On("GET", "/admin-api/api/accounts/streamKey", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"streamKey", QString::fromStdString(kStreamKey)}});
        });
        fake.On("GET", "/ra/healthz", [this](const ReceivedRequest&) -> std::optional<FakeResponse> {
            if (stallHealth)
                return std::nullopt;
            // Counts down with each check: with healthyAfter at 2 the answers are 503, 503, 200,
            // and 200 from then on. A stalled check returns earlier and does not count.
            return FakeResponse{healthyAfter-- <= 0 ? 200 : 503, {}, {}};
        });
        // While stalled, the request stays open until the test calls AnswerStalled, which lets the
        // stream overtake the reply.
        fake.On("POST", "/ra/apps/start", [this](const ReceivedRequest&) -> std::optional<FakeResponse> {
            if (stallStart)
                return std::nullopt;
            return startReply;
        });
        fake.On("POST", "/ra/apps/stop", [this](const ReceivedRequest&) { return stopReply; });
        sidecarSocket.OnText([this](const QString& frame) {
            // The frame is compared as text, so only a request for the state in exactly this form
            // is answered. The single controller in the reply is what later tests wait for.
            if (frame == R"({"type":"remote-app-request-state"})")
                sidecarSocket.Reply(QJsonObject{
                    {"type", "remote-app-state"},
                    {"permissions", QJsonObject{{"allowNonOwnerControl", true}}},
                    {"remoteControl", QJsonObject{{"controllers", QJsonArray{"owner-1"}}}}});
        });
    }

    void TearDown() override
    {
        // Nothing of one case may leak into the next.
        EXPECT_TRUE(WaitFor([&] { return !service->HasPendingRemoteApp(); }));
        // Tests may end with the application still registered. The service outlives the fixture,
        // so the entry is removed here; this also emits the disconnected signal to anything still
        // connected.
        service->RegisterRemoteAppDisconnected(sidecarId.toStdString());
    }

    FakeResponse Record() const
    {
        QJsonObject record{{"id", sidecarId}, {"ownerId", "owner-1"}, {"roomId", "room-1"}, {"httpUrl", httpUrl}};
        // A null string leaves the key out, whereas an empty one is still sent as an empty
        // address.
        if (!wssUrl.isNull())
            record.insert("webSocketUrl", wssUrl);
        return FakeResponse::Data(record);
    }

    // Method and path of every request since the last call, the room and key look-ups, the health
    // checks and the WebSocket upgrades left out.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (const auto& request : fake.Requests()) {
            const std::string path = request.url.path().toStdString();
            // How many health checks there are depends on timing, and look-ups and upgrades may
            // fall anywhere between the other calls. Without them the list can be compared
            // exactly.
            if (path.ends_with("/server") || path.ends_with("/streamKey") || path.ends_with("/healthz")
                || path == kRemoteAppSocketPath.toStdString())
                continue;
            calls.push_back(request.method.toStdString() + " " + path);
        }
        // Reading also resets: what a test wants to know about single requests it must ask before
        // this call.
        fake.ClearRequests();
        return calls;
    }

    // Builds a sidecar directly, without the service and its start sequence. It connects only when
    // ConnectWebSocket is called.
    std::shared_ptr<Sidecar> MakeSidecar(const std::string& owner = "owner-1")
    {
        return std::make_shared<Sidecar>(Sidecar::Params{sidecarId.toStdString(), owner, kRemoteAppRoom, httpUrl.toStdString(),
                                                         wssUrl.toStdString(), {AuthTokenType::Bearer, kRemoteAppToken}});
    }

    std::shared_ptr<RemoteAppService> service;
    // Built on the base class's fake service, which exists by the time this member is initialised.
    FakeModeration sidecarSocket{fake, kRemoteAppSocketPath};
    QString sidecarId = "sc-7";
    QString httpUrl;
    QString wssUrl;
    std::string localUser = "owner-1";
    // The number of checks answered with 503 before the first 200.
    int healthyAfter = 0;
    bool stallHealth = false;
    bool stallStart = false;
    FakeResponse configureReply{200, {}, {}};
    FakeResponse startReply{200, {}, {}};
    FakeResponse stopReply{200, {}, {}};
};

// The signals of an application, in order.
void RecordSignals(RemoteApp& app, std::vector<std::string>& events)
{
    // The handlers run directly inside the emission, so the list shows the true order. They hold
    // it by reference: it must still exist whenever the application signals.
    QObject::connect(&app, &RemoteApp::PermissionsChanged, [&] { events.push_back("permissions"); });
    QObject::connect(&app, &RemoteApp::RemoteControlStateChanged, [&] { events.push_back("control"); });
    QObject::connect(&app, &RemoteApp::CanSetPermissionsChanged, [&] { events.push_back("can-set"); });
}

} // namespace

// Feeds messages straight into an application and checks signals, control flag, permission and log
// line. A message is applied as a whole or not at all: one without remoteControl, or with a
// controller that is not a string, leaves even its valid permissions unapplied.
TEST_F(RemoteAppServiceTest, StateAndErrorMessages)
{
    const std::string state = R"({"type":"remote-app-state","permissions":{"allowNonOwnerControl":false},)"
                              R"("remoteControl":{"controllers":["other"]}})";
    const struct {
        const char* name;
        std::string localUser;
        // Whether this user is in control is tracked apart from the controllers in the message.
        // Being listed does not set the flag and an empty list does not clear it; withdrawing the
        // permission clears it, except for the owner.
        bool holdsControl;
        std::string message;
        // In the first case "control" appears twice: first for the control taken away, then, after
        // the permission, for the new list of controllers.
        std::vector<std::string> events;
        bool controlAfter;
        bool allowAfter;
        // Empty means that the log is not looked at.
        std::string logLine;
    } cases[] = {
        {"withdrawn from a non-owner in control", "viewer", true, state, {"control", "permissions", "control"}, false, false, ""},
        {"withdrawn, owner keeps control", "owner-1", true, state, {"permissions", "control"}, true, false, ""},
        {"controllers never set the flag", "viewer", false,
         R"({"type":"remote-app-state","permissions":{"allowNonOwnerControl":true},"remoteControl":{"controllers":["viewer"]}})",
         {"permissions", "control"}, false, true, ""},
        {"controllers never clear the flag", "viewer", true,
         R"({"type":"remote-app-state","permissions":{"allowNonOwnerControl":true},"remoteControl":{"controllers":[]}})",
         {"permissions", "control"}, true, true, ""},
        {"no remoteControl: nothing applied", "viewer", true,
         R"({"type":"remote-app-state","permissions":{"allowNonOwnerControl":false}})", {}, true, true,
         "Failed to parse WebSocket message"},
        {"controllers not strings", "viewer", true,
         R"({"type":"remote-app-state","permissions":{"allowNonOwnerControl":false},"remoteControl":{"controllers":[1]}})",
         {}, true, true, "Failed to parse WebSocket message"},
        {"error message", "viewer", true, R"({"type":"error","code":"x","message":"y"})", {}, true, true,
         "Received WebSocket error message: code=x, y"},
        {"error with a numeric code", "viewer", true, R"({"type":"error","code":3,"message":"y"})", {}, true, true,
         "Failed to parse WebSocket message"},
        {"null type", "viewer", true, R"({"type":null})", {}, true, true, "Failed to parse WebSocket message"},
        {"numeric type", "viewer", true, R"({"type":5})", {}, true, true, "Failed to parse WebSocket message"},
        {"no type", "viewer", true, R"({})", {}, true, true, "Failed to parse WebSocket message"},
        {"an array", "viewer", true, R"([1])", {}, true, true, "Failed to parse WebSocket message"},
        {"not JSON", "viewer", true, "{oops", {}, true, true, "Failed to parse WebSocket message"},
        // Destroying a value nested this deep recursed off the stack.
        {"150000 levels", "viewer", true,
         R"({"type":"remote-app-state","permissions":)" + std::string(150000, '[') + std::string(150000, ']') + "}", {},
         true, true, "WebSocket message dropped: nested deeper than 64 levels"},
        {"unknown type", "viewer", true, R"({"type":"hello"})", {}, true, true,
         "Unrecognized WebSocket message type received: hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localUser = c.localUser;
        RemoteApp app("sc-7", MakeSidecar(), "browser");
        // Starts from the permission granted, so a refused message must leave it true. Cases that
        // grant it again still expect "permissions": a state message signals even when the value
        // is unchanged.
        app.SetPermissions({true});
        app.SetHasControl(c.holdsControl);
        std::vector<std::string> events;
        // Connected only after the initial state is set, so that the signals of the preparation
        // are not recorded.
        RecordSignals(app, events);
        LogTail log;
        // Called directly, without a socket, so all signals have been emitted when it returns.
        app.MessageReceived(c.message);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(app.HasControl(), c.controlAfter);
        EXPECT_EQ(app.permissions.allowNonOwnerControl, c.allowAfter);
        if (!c.logLine.empty()) {
            EXPECT_TRUE(WaitFor([&] { return log.Contains(c.logLine); })) << log.Text();
        }
    }
    localUser = "owner-1";
}

// Checks each control call for the frame it sends and for the change it makes locally without
// waiting for an answer.
TEST_F(RemoteAppServiceTest, ControlFramesAndLocalState)
{
    auto sidecar = MakeSidecar();
    sidecar->ConnectWebSocket();
    ASSERT_TRUE(WaitFor([&] { return sidecar->IsConnected(); }));
    // The upgrade request carries the user's token, just like the sidecar's start and stop
    // requests.
    EXPECT_EQ(sidecarSocket.Handshakes().back().Header("authorization"), QByteArray::fromStdString("Bearer " + kRemoteAppToken));
    // The sidecar belongs to owner-1, so this user is not the owner.
    localUser = "viewer";
    RemoteApp app("sc-7", sidecar, "browser");
    std::vector<std::string> events;
    RecordSignals(app, events);
    // The rows run in order and build on each other. The second "take" sends its frame again but
    // signals nothing, because control is already held; "relinquish" can signal only because of
    // the takes before it. The empty update sends null permissions and changes nothing locally.
    const struct {
        const char* name;
        std::function<void()> call;
        std::vector<QString> frames;
        std::vector<std::string> events;
    } cases[] = {
        {"state", [&] { app.UpdateState(); }, {R"({"type":"remote-app-request-state"})"}, {"permissions", "control"}},
        {"take", [&] { app.TakeControl(); }, {R"({"type":"remote-app-take-control"})"}, {"control"}},
        {"take again", [&] { app.TakeControl(); }, {R"({"type":"remote-app-take-control"})"}, {}},
        {"relinquish", [&] { app.RelinquishControl(); }, {R"({"type":"remote-app-relinquish-control"})"}, {"control"}},
        {"allow", [&] { app.SetAllowNonOwnerControl(true); },
         {R"({"permissions":{"allowNonOwnerControl":true},"type":"remote-app-set-permissions"})"}, {"permissions"}},
        {"empty update", [&] { app.SendSetPermissionsMessage({}); },
         {R"({"permissions":null,"type":"remote-app-set-permissions"})"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // The fake keeps the frames of earlier rows, so each row looks only at those after this
        // position.
        const size_t before = sidecarSocket.TextFrames().size();
        c.call();
        ASSERT_TRUE(sidecarSocket.WaitForTextFrames(before + c.frames.size()));
        // The state reply arrives after the request.
        if (std::string(c.name) == "state") {
            ASSERT_TRUE(WaitFor([&] { return events.size() == 2; }));
        }
        EXPECT_EQ(std::vector<QString>(sidecarSocket.TextFrames().begin() + before, sidecarSocket.TextFrames().end()),
                  c.frames);
        EXPECT_EQ(events, c.events);
    }
    // Local changes send nothing.
    const size_t before = sidecarSocket.TextFrames().size();
    app.SetPermissions({false});
    app.SetHasControl(true);
    // Ownership compares the current user with the sidecar's owner on each question, so the
    // existing application becomes the owner's from here on.
    localUser = "owner-1";
    EXPECT_TRUE(app.IsOwner());
    app.SetAllowNonOwnerControl(false); // the owner keeps control
    EXPECT_TRUE(app.HasControl());
    // Of the calls above only SetAllowNonOwnerControl sends, hence one more frame.
    ASSERT_TRUE(sidecarSocket.WaitForTextFrames(before + 1));
    EXPECT_EQ(sidecarSocket.TextFrames().back(),
              R"({"permissions":{"allowNonOwnerControl":false},"type":"remote-app-set-permissions"})");
}

// A lost connection is dialled again without help, a normal close is final until the next
// ConnectWebSocket, and destroying the sidecar closes the socket with a reason.
TEST_F(RemoteAppServiceTest, SidecarSocketReconnection)
{
    auto sidecar = MakeSidecar();
    // Nothing is dialled before the first ConnectWebSocket.
    Spin(50);
    EXPECT_EQ(sidecarSocket.Handshakes().size(), 0u);
    sidecar->ConnectWebSocket();
    ASSERT_TRUE(sidecarSocket.WaitForConnections(1));
    // Breaks the connection without a normal close; the second connection then has to come without
    // another call.
    sidecarSocket.Drop();
    ASSERT_TRUE(sidecarSocket.WaitForConnections(2));
    sidecarSocket.Close(QWebSocketProtocol::CloseCodeNormal);
    ASSERT_TRUE(WaitFor([&] { return !sidecar->IsConnected(); }));
    EXPECT_FALSE(sidecar->IsReconnectPending());
    sidecar->ConnectWebSocket();
    ASSERT_TRUE(WaitFor([&] { return sidecar->IsConnected(); }));
    sidecar.reset();
    // The drop, the normal close and the destruction make three.
    ASSERT_TRUE(WaitFor([&] { return sidecarSocket.Closes().size() == 3; }));
    EXPECT_EQ(sidecarSocket.Closes().back(), std::make_pair(1000, QStringLiteral("destroyed")));
}

// A socket on a host that is not the service's used to get the token as well.
TEST_F(RemoteAppServiceTest, PlainOrForeignAddressesAreNeverDialled)
{
    const QString port = QString::fromStdString(fake.PortText());
    // The first three are refused for the scheme or a missing address, the last for its host
    // alone: it names the running fake's port, so it would connect if dialled.
    const struct {
        QString http;
        QString wss;
        std::string logLine;
    } cases[] = {
        {"https://127.0.0.1:1/ra", "ws://127.0.0.1:1/ra/ws", "Refusing the sidecar's WebSocket address"},
        {"https://127.0.0.1:1/ra", "", "Refusing the sidecar's WebSocket address"},
        {"https://127.0.0.1:1/ra", "https://127.0.0.1:1/ra/ws", "Refusing the sidecar's WebSocket address"},
        // The same sidecar under a name that is not the service's host.
        {"https://127.0.0.1:1/ra", "wss://localhost:" + port + kRemoteAppSocketPath,
         "Refusing the sidecar's WebSocket address: host localhost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wss.toStdString());
        Sidecar sidecar({"s", "o", kRemoteAppRoom, c.http.toStdString(), c.wss.toStdString(), {AuthTokenType::Bearer, kRemoteAppToken}});
        LogTail log;
        sidecar.ConnectWebSocket();
        // The refusal happens inside the call, so the log line must be there at once.
        EXPECT_TRUE(log.Contains(c.logLine)) << log.Text();
        // A refused address must not be tried again later either.
        EXPECT_FALSE(sidecar.IsReconnectPending());
        // Lets a connection attempt that was merely queued come to light before the handshakes are
        // counted.
        QCoreApplication::processEvents();
        EXPECT_TRUE(sidecarSocket.Handshakes().empty());
    }
    // An http sidecar gets neither the token nor the stream key, and is destroyed.
    httpUrl = "http://127.0.0.1:" + QString::fromStdString(fake.PortText()) + "/ra";
    // The address is known only from the reply that creates the sidecar, so one exists by the time
    // it is refused.
    EXPECT_EQ(Outcome(service->StartRemoteBrowser(kRemoteAppRoom, "Browser", "example", "https://example.com")),
              "Sidecar address is not https");
    // The failure is reported without waiting for the deletion, so that request has to be awaited
    // before the calls are compared. Neither the configuration nor an app start may be among them.
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/admin-api/api/sidecars/sc-7").empty(); }));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"POST /admin-api/api/rooms/room-1/sidecars",
                                                 "DELETE /admin-api/api/sidecars/sc-7"}));
}

// A start succeeds once two things have happened, in either order: the sidecar has accepted the
// app start, and the application's stream has been registered. Neither alone may finish the
// future.
TEST_F(RemoteAppServiceTest, StartCompletesWhicheverComesFirst)
{
    for (const bool streamFirst : {false, true}) {
        SCOPED_TRACE(streamFirst ? "stream before reply" : "reply before stream");
        stallStart = streamFirst;
        std::vector<std::string> connected;
        auto connection = QObject::connect(service.get(), &RemoteAppService::RemoteAppConnected,
                                           [&](const std::string& id) { connected.push_back(id); });
        auto started = service->StartRemoteBrowser(kRemoteAppRoom, "Shown name", "example.com", "https://example.com/a?b");
        ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/ra/apps/start").empty(); }));
        const auto request = fake.RequestsTo("/ra/apps/start").front();
        EXPECT_EQ(request.Header("authorization"), QByteArray::fromStdString("Bearer " + kRemoteAppToken));
        // One request starts two applications: the browser with its address, and the one that
        // streams it into the room. The signalling address and the stream key come from the
        // look-ups answered in SetUp, the remote app's identifier is the sidecar's, and the keys
        // are in alphabetical order.
        const QByteArray expected =
            R"({"apps":[{"app":"browser","url":"https://example.com/a?b"},{"app":"halvoren","audio_channel_layout":"stereo",)"
            R"("capture_audio":true,"disable_browser_hotkeys":true,"display_name":"Shown name","enable_remote_control":true,)"
            R"("hide_cursor":true,"hostname":"127.0.0.1","remote_app_id":"sc-7","remote_app_name":"example.com",)"
            R"("room_id":"room-1","signaling_url":"wss://127.0.0.1:8989/janus","stream_key":")"
            + QByteArray::fromStdString(kStreamKey) + R"(","stream_type":"screen"}]})";
        EXPECT_EQ(request.body, expected);
        if (streamFirst) {
            // The stream comes while the start's reply is still held back: the connected signal
            // goes out at once, yet the caller keeps waiting for the reply.
            service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
            ASSERT_TRUE(WaitFor([&] { return connected.size() == 1; }));
            EXPECT_FALSE(started.isFinished());
            fake.AnswerStalled(FakeResponse{200, {}, {}});
        } else {
            // The application becoming available shows that the reply has been handled; only then
            // is it worth checking that the future is still open.
            ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp("sc-7") != nullptr; }));
            Spin(20);
            EXPECT_FALSE(started.isFinished());
            service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
        }
        EXPECT_EQ(Outcome(started), "ok:sc-7");
        EXPECT_FALSE(service->HasPendingRemoteApp());
        ASSERT_NE(service->GetRemoteApp("sc-7"), nullptr);
        EXPECT_EQ(service->GetRemoteApp("sc-7")->applicationKind, "browser");
        EXPECT_TRUE(service->GetRemoteApp("sc-7")->connected);
        EXPECT_EQ(connected.back(), "sc-7");
        // The start's own WebSocket asks for the state.
        ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp("sc-7")->remoteControlState.controllers.size() == 1; }));
        // No sidecar was destroyed.
        for (const auto& call : Calls())
            EXPECT_FALSE(call.starts_with("DELETE")) << call;
        // The handler refers to a list local to this round, while the service lives on. It must be
        // gone before the disconnect below and before the next round.
        QObject::disconnect(connection);
        service->RegisterRemoteAppDisconnected("sc-7");
        EXPECT_EQ(service->GetRemoteApp("sc-7"), nullptr);
    }
}

// The service runs each sidecar on a server of its own, not on the API's origin: the app start and
// stop act for the signed-in user and carry the token there; the health check carries none.
TEST_F(RemoteAppServiceTest, ASidecarOnItsOwnServerGetsTheTokenForStartAndStop)
{
    // A second fake listens on a port of its own, which makes it a different origin from the API.
    FakeService own;
    own.On("GET", "/ra/healthz", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
    own.On("POST", "/ra/apps/start", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
    own.On("POST", "/ra/apps/stop", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
    // The record is built anew for each request, so the change made after SetUp still takes
    // effect. The socket address stays on the first fake.
    httpUrl = QString::fromStdString(own.BaseUrl()) + "/ra";

    auto started = service->StartRemoteBrowser(kRemoteAppRoom, "Shown name", "example.com", "https://example.com/");
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp("sc-7") != nullptr; }));
    service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
    EXPECT_EQ(Outcome(started), "ok:sc-7");
    EXPECT_EQ(Describe(service->StopRemoteApp("sc-7")), "ok");

    const QByteArray bearer = QByteArray::fromStdString("Bearer " + kRemoteAppToken);
    const struct {
        QString path;
        QByteArray authorization;
    } expected[] = {{"/ra/healthz", {}}, {"/ra/apps/start", bearer}, {"/ra/apps/stop", bearer}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.path.toStdString());
        const auto requests = own.RequestsTo(e.path);
        // Without this check the loop below would pass even if no request had arrived at all.
        ASSERT_FALSE(requests.empty());
        for (const auto& request : requests)
            EXPECT_EQ(request.Header("authorization"), e.authorization);
    }
    service->RegisterRemoteAppDisconnected("sc-7");
}

TEST_F(RemoteAppServiceTest, SecondStartRefusedWhilePending)
{
    // Holds the first start at the sidecar, so that it is certainly still pending when the second
    // one comes.
    stallStart = true;
    auto first = service->StartRemoteBrowser(kRemoteAppRoom, "A", "a", "https://a");
    // The second start fails by itself and leaves the first alone, which goes on to reach the
    // sidecar and succeeds below.
    EXPECT_EQ(Outcome(service->StartRemoteBrowser(kRemoteAppRoom, "B", "b", "https://b")), "A remote app is already pending");
    ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
    stallStart = false;
    fake.AnswerStalled(FakeResponse{200, {}, {}});
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp("sc-7") != nullptr; }));
    // The accepted app start is not enough; the stream is still missing.
    EXPECT_FALSE(first.isFinished());
    service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
    EXPECT_EQ(Outcome(first), "ok:sc-7");
}

// The sidecar is healthy and accepts the app, but no stream is registered. Since the app is
// running by then, it is stopped first and the sidecar is destroyed afterwards; starts that fail
// earlier skip the stop.
TEST_F(RemoteAppServiceTest, DeadlineStopsAnAppWhoseStreamNeverCame)
{
    RemoteAppService::SetStartDeadlineForTesting(300ms);
    LogTail log;
    EXPECT_EQ(Outcome(service->StartRemoteBrowser(kRemoteAppRoom, "A", "a", "https://a")), "Remote app failed to start");
    EXPECT_TRUE(log.Contains("Remote app failed to start before deadline"));
    // Stop, then destroy.
    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/admin-api/api/sidecars/sc-7").empty(); }));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"POST /admin-api/api/rooms/room-1/sidecars",
                                                 "POST /admin-api/api/sidecars/sc-7/config", "POST /ra/apps/start",
                                                 "POST /ra/apps/stop", "DELETE /admin-api/api/sidecars/sc-7"}));
    EXPECT_EQ(service->GetRemoteApp("sc-7"), nullptr);
}

// Each row lets the start fail one stage further on or in another way, and lists the exact
// requests. The sidecar is deleted once in each of them, and no stop is sent, because no app start
// was accepted.
TEST_F(RemoteAppServiceTest, FailedStartsDestroyTheirSidecar)
{
    const FakeResponse refused = FakeResponse::Errors(QJsonObject{{"code", "busy"}, {"message", "Busy"}}, 409);
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string outcome;
        std::vector<std::string> calls;
    } cases[] = {
        {"configure refused", [&] { configureReply = refused; }, "busy|Busy|409",
         {"POST /admin-api/api/rooms/room-1/sidecars", "POST /admin-api/api/sidecars/sc-7/config",
          "DELETE /admin-api/api/sidecars/sc-7"}},
        {"app start refused", [&] { startReply = refused; }, "busy|Busy|409",
         {"POST /admin-api/api/rooms/room-1/sidecars", "POST /admin-api/api/sidecars/sc-7/config", "POST /ra/apps/start",
          "DELETE /admin-api/api/sidecars/sc-7"}},
        {"app start answered 204", [&] { startReply = FakeResponse{204, {}, {}}; }, UnknownContent(204),
         {"POST /admin-api/api/rooms/room-1/sidecars", "POST /admin-api/api/sidecars/sc-7/config", "POST /ra/apps/start",
          "DELETE /admin-api/api/sidecars/sc-7"}},
        // The health wait destroys the sidecar itself, once.
        {"never healthy", [&] { healthyAfter = 1000; RemoteAppService::SetStartDeadlineForTesting(100ms); },
         "Sidecar failed to start",
         {"POST /admin-api/api/rooms/room-1/sidecars", "DELETE /admin-api/api/sidecars/sc-7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous row arranged; the row's own changes must therefore come after
        // these three resets.
        configureReply = startReply = FakeResponse{200, {}, {}};
        healthyAfter = 0;
        RemoteAppService::SetStartDeadlineForTesting(60000ms);
        c.arrange();
        EXPECT_EQ(Outcome(service->StartRemoteBrowser(kRemoteAppRoom, "A", "a", "https://a")), c.outcome);
        ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/admin-api/api/sidecars/sc-7").empty(); }));
        // Gives a second deletion time to arrive, which the exact comparison would then reveal.
        Spin(30);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(service->GetRemoteApp("sc-7"), nullptr);
    }
    // No user: refused before any request.
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
    auto refusedStart = service->StartRemoteBrowser(kRemoteAppRoom, "A", "a", "https://a");
    // Already finished on return, before any event is processed, so it cannot depend on a reply.
    EXPECT_TRUE(refusedStart.isFinished());
    EXPECT_FALSE(service->HasPendingRemoteApp());
    EXPECT_EQ(Outcome(refusedStart), "Sidecar failed to start");
    EXPECT_TRUE(Calls().empty());
}

// The next check may go out only after the previous one has been answered, however many poll
// intervals pass meanwhile.
TEST_F(RemoteAppServiceTest, HealthPollsNeverOverlap)
{
    stallHealth = true;
    auto started = service->StartRemoteBrowser(kRemoteAppRoom, "A", "a", "https://a");
    for (int check = 1; check <= 3; ++check) {
        ASSERT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
        // With polls every 10 ms this covers about six of them.
        Spin(60); // several poll intervals: an overlapping poll would show here
        EXPECT_EQ(fake.StalledCount(), 1u);
        // Counts all checks so far: in round 2 there must be exactly two, the one refused before
        // and the one now waiting.
        EXPECT_EQ(fake.RequestsTo("/ra/healthz").size(), size_t(check));
        // A 503 keeps the start waiting for health and frees the way for the next check.
        fake.AnswerStalled(FakeResponse{503, {}, {}});
    }
    // Later checks are answered with 200, and the start carries on.
    stallHealth = false;
    healthyAfter = 0;
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp("sc-7") != nullptr; }));
    // The health check goes without the user's token.
    for (const auto& request : fake.RequestsTo("/ra/healthz"))
        EXPECT_TRUE(request.Header("authorization").isEmpty());
    service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
    EXPECT_EQ(Outcome(started), "ok:sc-7");
}

TEST_F(RemoteAppServiceTest, StoppingAndStreamsOfOthers)
{
    // An unknown identifier fails without a request to either the API or a sidecar.
    EXPECT_EQ(Describe(service->StopRemoteApp("nobody")), "Could not find remote app");
    EXPECT_TRUE(Calls().empty());

    // Another participant's application arrives with its stream.
    std::vector<std::string> signals;
    // The handlers refer to a list local to this test. They have to be disconnected at the end,
    // because TearDown makes the shared service signal again when the list no longer exists.
    auto c1 = QObject::connect(service.get(), &RemoteAppService::RemoteAppConnected,
                               [&](const std::string& id) { signals.push_back("connected " + id); });
    auto c2 = QObject::connect(service.get(), &RemoteAppService::RemoteAppDisconnected,
                               [&](const std::string& id) { signals.push_back("disconnected " + id); });
    // No start was made here, so the service has to fetch the sidecar's record before it can offer
    // the application and connect its socket.
    service->RegisterRemoteAppConnected("sc-7", kRemoteAppRoom);
    ASSERT_TRUE(WaitFor([&] { return signals.size() == 1; }));
    ASSERT_TRUE(sidecarSocket.WaitForConnections(1));
    auto app = service->GetRemoteApp("sc-7");
    ASSERT_NE(app, nullptr);
    // The record says nothing about the kind of application, so it stays empty, unlike after a
    // start of one's own.
    EXPECT_EQ(app->applicationKind, "");
    EXPECT_EQ(Calls(), std::vector<std::string>{"GET /admin-api/api/sidecars/sc-7"});

    // Refused stop: destroyed all the same, the entry stays.
    stopReply = FakeResponse::Errors(QJsonObject{{"code", "no"}, {"message", "No"}}, 403);
    LogTail log;
    // The refused stop is only logged; the caller is told "ok".
    EXPECT_EQ(Describe(service->StopRemoteApp("sc-7")), "ok");
    EXPECT_TRUE(log.Contains("Error stopping remote app: status=403, No"));
    // Only the streaming application is named in the stop, not the browser. This is read before
    // Calls, which clears the requests.
    EXPECT_EQ(fake.RequestsTo("/ra/apps/stop").front().body, R"({"apps":[{"app":"halvoren"}]})");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"POST /ra/apps/stop", "DELETE /admin-api/api/sidecars/sc-7"}));
    EXPECT_NE(service->GetRemoteApp("sc-7"), nullptr);
    // Accepted stop: the entry goes.
    stopReply = FakeResponse{200, {}, {}};
    // Possible a second time because the refused stop left the entry in place.
    EXPECT_EQ(Describe(service->StopRemoteApp("sc-7")), "ok");
    EXPECT_EQ(service->GetRemoteApp("sc-7"), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"POST /ra/apps/stop", "DELETE /admin-api/api/sidecars/sc-7"}));

    // A disconnect is signalled even for an application the service does not know. The accepted
    // stop above removed its entry without signalling, so sc-7 appears only as connected.
    service->RegisterRemoteAppDisconnected("unknown");
    EXPECT_EQ(signals, (std::vector<std::string>{"connected sc-7", "disconnected unknown"}));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
}

// Last: no token or stream key in the whole run's log.
TEST_F(RemoteAppServiceTest, LogHoldsNoSecrets)
{
    // The count covers what has been logged up to now, so this test has to stay behind all those
    // that use the token or the key.
    EXPECT_EQ(CountLogLines(kRemoteAppToken), 0);
    EXPECT_EQ(CountLogLines(kStreamKey), 0);
}
