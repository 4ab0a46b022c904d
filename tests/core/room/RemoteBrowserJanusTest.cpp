// One remote browser started end to end: the room's client asks the remote-app service for a
// browser; the fake sidecar's "/apps/start" publishes a remote-app stream (a generated camera under
// the stream ID the sidecar would use) into a real Janus in the test's network namespace, and the
// room handler of the client that started it completes the start; a failed subscription to that
// stream, made again, keeps the application registered.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "capture/StreamIdentifier.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/backend/ScriptedAuth0Delegate.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "room/VideoRoom.h"
#include "room/VideoRoomConnection.h"
#include "support/FakeModeration.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"
#include "support/LogTail.h"
#include "support/PacketDrop.h"

namespace Halvoren::Test {
namespace {

const char* const kBrowserRoom = "room-ra";
const QString kSocketPath = QStringLiteral("/ra/ws");
const std::string kToken = "janus-scenario-access-token";
const std::string kStreamKey = "janus-scenario-stream-key";

class RemoteBrowserJanusTest : public JanusSuite<RemoteBrowserJanusTest, FakeServiceFixture> {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        JanusServer::Options options;
        options.videoRoom = false;
        options.luaScript = JanusServer::ScriptFolder() + "/ownserver.lua";
        StartServer(options);
        Backend::RemoteAppService::SetPollIntervalForTesting(std::chrono::milliseconds(10));
    }

    void SetUp() override
    {
        JanusSuite::SetUp();
        if (HasFatalFailure())
            return;
        FakeServiceFixture::SetUp();
        api->GetAuthProvider()->SetAuthTokens(MakeCredentials(kToken), false);
        const QString httpUrl = QString::fromStdString(fake.BaseUrl()) + "/ra";
        const QString wssUrl = QString::fromStdString("wss://127.0.0.1:" + fake.PortText()) + kSocketPath;
        fake.On("GET", "/admin-api/api/rooms/room-ra/server", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"signalingUrl", QString::fromStdString(server->Url())}});
        });
        fake.On("POST", "/admin-api/api/rooms/room-ra/sidecars", [=](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"id", "sc-janus"}, {"ownerId", "host"}, {"roomId", kBrowserRoom},
                                                  {"httpUrl", httpUrl}, {"webSocketUrl", wssUrl}});
        });
        fake.On("POST", "/admin-api/api/sidecars/sc-janus/config", [](const ReceivedRequest&) {
            return FakeResponse{200, {}, {}};
        });
        fake.On("GET", "/admin-api/api/accounts/streamKey", [](const ReceivedRequest&) {
            return FakeResponse::Data(QJsonObject{{"streamKey", QString::fromStdString(kStreamKey)}});
        });
        fake.On("GET", "/ra/healthz", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        fake.On("POST", "/ra/apps/start", [](const ReceivedRequest&) { return FakeResponse{200, {}, {}}; });
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
    }

    void TearDown() override
    {
        if (sidecarPublisher) {
            sidecarPublisher->Disconnect();
            sidecarPublisher->Terminate();
        }
        VideoRoom::Instance()->Terminate();
    }

    static ServerConnectionParameters Server()
    {
        ServerConnectionParameters parameters;
        parameters.signalingUrl = server->Url();
        parameters.serverKind = 0;
        return parameters;
    }

    static TokenConnectionParameters Token()
    {
        TokenConnectionParameters parameters;
        parameters.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, kToken};
        return parameters;
    }

    // What the sidecar does with an accepted start: joins the room and publishes the application's
    // picture under the stream ID that names the remote-app ID.
    std::string PublishAsSidecar(const std::string& remoteAppID)
    {
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        parameters.remoteAppID = remoteAppID;
        const std::string streamId = StreamIdentifier(StreamType::RemoteApp, "core-ra", "sidecar", parameters).ToString(false);
        sidecarDelegate = std::make_shared<PublishingDelegate>(kBrowserRoom, "sidecar", streamId);
        sidecarPublisher = std::make_shared<VideoRoomConnection>(VideoRoom::Instance()->Streams(), sidecarDelegate,
                                                                 Server(), Token(), true, SubscriptionOptions());
        sidecarPublisher->Init();
        EXPECT_TRUE(sidecarPublisher->Connect());
        return streamId;
    }

    DebugLog log;
    RoomMediaServices services;
    FakeModeration sidecarSocket{fake, kSocketPath};
    std::shared_ptr<FakeRoomDelegate> host;
    std::shared_ptr<PublishingDelegate> sidecarDelegate;
    std::shared_ptr<VideoRoomConnection> sidecarPublisher;
};

TEST_F(RemoteBrowserJanusTest, StartedBrowserCompletesWhenItsStreamJoins)
{
    host = std::make_shared<FakeRoomDelegate>(kBrowserRoom, "host", "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|host");
    VideoRoom::Instance()->Init(host);
    VideoRoom::Instance()->StartConnection(host, Server(), Token(), false, SubscriptionOptions());
    ASSERT_TRUE(WaitFor([&] { return host->Count("RoomConnectionComplete") == 1; })) << log.Text();

    auto service = Backend::RemoteAppService::Instance();
    std::vector<std::string> connected;
    // Connected for this case alone: the service outlives it.
    QObject receiver;
    QObject::connect(service.get(), &Backend::RemoteAppService::RemoteAppConnected, &receiver,
                     [&](const std::string& id) { connected.push_back(id); });
    auto started = service->StartRemoteBrowser(kBrowserRoom, "Shared page", "example.com", "https://example.com/");

    ASSERT_TRUE(WaitFor([&] { return !fake.RequestsTo("/ra/apps/start").empty(); })) << log.Text();
    const QJsonArray apps =
        QJsonDocument::fromJson(fake.RequestsTo("/ra/apps/start").front().body).object().value("apps").toArray();
    const QJsonObject streaming = apps.at(1).toObject();
    EXPECT_EQ(streaming.value("signaling_url").toString().toStdString(), server->Url());
    EXPECT_EQ(streaming.value("room_id").toString(), kBrowserRoom);
    const std::string remoteAppID = streaming.value("remote_app_id").toString().toStdString();
    ASSERT_EQ(remoteAppID, "sc-janus");
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp(remoteAppID) != nullptr; }));
    EXPECT_FALSE(started.isFinished());

    PublishAsSidecar(remoteAppID);
    ASSERT_TRUE(WaitFor([&] { return started.isFinished(); })) << log.Text();
    ASSERT_FALSE(started.isCanceled());
    EXPECT_EQ(started.result(), remoteAppID);
    EXPECT_EQ(connected, std::vector<std::string>{remoteAppID});
    EXPECT_TRUE(service->GetRemoteApp(remoteAppID)->connected);
    EXPECT_FALSE(service->HasPendingRemoteApp());

    // The sidecar leaves: the room handler reports the stream gone.
    sidecarPublisher->Disconnect();
    sidecarPublisher->Terminate();
    sidecarPublisher.reset();
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp(remoteAppID) == nullptr; })) << log.Text();
    EXPECT_EQ(log.Text().find(kStreamKey), std::string::npos);
}

// The host's subscription to the application's stream fails (its checks go unanswered) and is made
// again: the application's publisher never left, so the application stays registered throughout, the
// same one with the permissions it had, and the start it completed stays complete.
TEST_F(RemoteBrowserJanusTest, ARenewedSubscriptionKeepsTheApplicationRegistered)
{
    auto service = Backend::RemoteAppService::Instance();
    int disconnected = 0;
    QObject receiver;
    QObject::connect(service.get(), &Backend::RemoteAppService::RemoteAppDisconnected, &receiver,
                     [&](const std::string&) { ++disconnected; });
    auto started = service->StartRemoteBrowser(kBrowserRoom, "Shared page", "example.com", "https://example.com/");
    const std::string remoteAppID = "sc-janus";
    ASSERT_TRUE(WaitFor([&] { return service->GetRemoteApp(remoteAppID) != nullptr; })) << log.Text();
    const auto app = service->GetRemoteApp(remoteAppID);
    app->SetPermissions({.allowNonOwnerControl = true});

    // The application's stream is up in the room before the host comes.
    host = std::make_shared<FakeRoomDelegate>(kBrowserRoom, "host", "6a1f0c9e-2b3d-4e5f-8a7b-9c0d1e2f3a4b|host");
    VideoRoom::Instance()->Init(host);
    const std::string appStream = PublishAsSidecar(remoteAppID);
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Received WebSocket message (webrtcup"); }, 15000)) << log.Text();

    // The host joins while no check reaches the media server: its subscription fails.
    VethDrop drop;
    ASSERT_TRUE(drop.Active());
    VideoRoom::Instance()->StartConnection(host, Server(), Token(), false, SubscriptionOptions());
    ASSERT_TRUE(WaitFor([&] { return started.isFinished(); })) << log.Text();
    ASSERT_TRUE(WaitFor([&] { return log.Contains("failed; not waiting for it"); }, 20000)) << log.Text();
    drop.Lift();

    // Made again, the subscription's connection comes up.
    ASSERT_TRUE(WaitFor([&] { return host->Count("RoomConnectionComplete") == 1; }, 20000)) << log.Text();
    const std::string up = "Peer connection state for stream " + appStream + " changed to Connected";
    EXPECT_TRUE(WaitFor([&] {
        const std::string text = log.Text();
        return text.find(up, text.find("failed; not waiting for it")) != std::string::npos;
    }, 20000)) << log.Text();
    EXPECT_EQ(disconnected, 0) << "the application was unregistered";
    EXPECT_EQ(service->GetRemoteApp(remoteAppID).get(), app.get()) << "the application was replaced";
    EXPECT_TRUE(app->connected);
    EXPECT_TRUE(app->permissions.allowNonOwnerControl) << "the application lost its permissions";
    ASSERT_FALSE(started.isCanceled());
    EXPECT_EQ(started.result(), remoteAppID);
}

} // namespace
} // namespace Halvoren::Test
