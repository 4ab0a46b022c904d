#pragma once

// The live room model on a real media server, for the tests that join one: Janus in the test's network
// namespace, the local fake service, and a second participant as a client of its own.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>

#include "HalvorenApp.h"
#include "backend/AccountService.h"
#include "core/backend/FakeServiceFixture.h"
#include "core/room/PublishingDelegate.h"
#include "core/room/RoomTestSupport.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/DeleteOnOwnThread.h"
#include "render/VulkanContext.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoomConnection.h"
#include "support/GeneratedCapture.h"
#include "support/JanusServer.h"
#include "support/JanusSuite.h"

namespace Halvoren::Test {

inline constexpr const char* kRoom = "room-janus";

// The live room with the camera the tests generate (the device settings that would choose one come
// with their own screen).
class GeneratedCameraRoom : public LiveRoom {
public:
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        if (storedCamera)
            return LiveRoom::ApplyPrimaryOutgoingStreamSettings();
        VideoRoom::Instance()->GetOutgoingStreamManager()->ApplyStreamSettings(GetLocalParticipantStreamID(),
                                                                             CameraSettings());
        return CameraSettings().GetBasicSettings();
    }
    // Set before joining: the participant's stream gets a camera's settings from the stored device
    // choice, as the application's join does, so that a test with the application's own captures
    // (no capture factory) publishes a real camera.
    bool storedCamera = false;
};

// The second participant: a generated camera published through its own stream managers.
class OtherClient : public FakeRoomDelegate {
public:
    OtherClient(const std::string& user, const std::string& streamId, RoomStreams streams)
        : FakeRoomDelegate(kRoom, UserId(user), streamId), streams(std::move(streams))
    {
    }
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings() override
    {
        streams.outgoing->ApplyStreamSettings(primaryStreamId, CameraSettings());
        return CameraSettings().GetBasicSettings();
    }
    // The pictures of the streams it receives, for a test that sets this before they arrive (called
    // on the media threads).
    std::function<void(const std::string&, const std::shared_ptr<VideoFrameBuffer>&)> onVideoFrame;
    VideoFrameCallback GetVideoFrameCallback(const std::string& streamId) override
    {
        if (!onVideoFrame)
            return {};
        return [this, streamId](std::shared_ptr<VideoFrameBuffer> frame) { onVideoFrame(streamId, frame); };
    }
    RoomStreams streams;
};

template <class Suite>
class LiveRoomSuite : public JanusSuite<Suite, FakeServiceFixture> {
protected:
    void SetUp() override
    {
        JanusSuite<Suite, FakeServiceFixture>::SetUp();
        if (this->HasFatalFailure())
            return;
        FakeServiceFixture::SetUp();
        Backend::AccountInfoEntity account;
        account.id = UserId("host");
        account.displayName = "Host";
        Backend::AccountService::Instance()->UpdateAccountInfo(account);
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory(GeneratedCapture::Factory(160, 120));
        room = std::shared_ptr<GeneratedCameraRoom>(new GeneratedCameraRoom(), DeleteOnOwnThread());
        VideoRoom::Instance()->Init(room);
        room->StartInit();
    }
    void TearDown() override
    {
        for (auto& connection : others) {
            End(connection);
        }
        for (const auto& client : otherClients) {
            client->streams.incoming->ShutDown();
        }
        if (room)
            room->Terminate();
        VideoRoom::Instance()->Terminate();
        room.reset();
        Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
    }
    static void End(std::shared_ptr<VideoRoomConnection>& connection)
    {
        if (!connection)
            return;
        connection->Disconnect();
        connection->Terminate();
        connection.reset();
    }

    // The second participant joins with its own stream managers and connection, publishing unless
    // told not to (a viewer).
    template <typename Parameters>
    std::shared_ptr<VideoRoomConnection> JoinOther(const std::string& user, int serverKind, const Parameters& parameters,
                                                   const std::string& streamId = {}, bool publish = true)
    {
        RoomStreams streams{std::make_shared<IncomingStreamManager>(), std::make_shared<OutgoingStreamManager>()};
        const auto otherDelegate =
            std::make_shared<OtherClient>(user, streamId.empty() ? ParticipantId(user) : streamId, streams);
        otherClients.push_back(otherDelegate);
        streams.incoming->Init(otherDelegate);
        streams.outgoing->Init(otherDelegate);
        streams.outgoing->SetCaptureFactory(otherCapture);
        ServerConnectionParameters server;
        server.signalingUrl = this->server->Url();
        server.serverKind = serverKind;
        auto connection = std::make_shared<VideoRoomConnection>(streams, otherDelegate, server, parameters, publish,
                                                                SubscriptionOptions());
        connection->Init();
        EXPECT_TRUE(connection->Connect());
        EXPECT_TRUE(WaitFor([&] { return otherDelegate->Count("RoomConnectionComplete") == 1; })) << log.Text();
        others.push_back(connection);
        return connection;
    }

    // What the next participant to join publishes.
    OutgoingStreamManager::CaptureFactory otherCapture = GeneratedCapture::Factory(160, 120);
    DebugLog log;
    RoomMediaServices services;
    std::shared_ptr<GeneratedCameraRoom> room;
    std::vector<std::shared_ptr<OtherClient>> otherClients;
    std::vector<std::shared_ptr<VideoRoomConnection>> others;
};

// A room of the service: its access (with the moderator rights) and server answered by the fake service,
// the host signed in.
template <class Suite>
class ServiceRoomSuite : public LiveRoomSuite<Suite> {
protected:
    static void SetUpTestSuite()
    {
        FakeServiceFixture::SetUpTestSuite();
        JanusServer::Options options;
        options.videoRoom = false;
        options.luaScript = JanusServer::ScriptFolder() + "/ownserver.lua";
        // The service's rooms are reached over wss only: the account's token goes on the handshake.
        options.tlsCertificate = GetTestCertificates().certificatePath.toStdString();
        options.tlsKey = GetTestCertificates().keyPath.toStdString();
        LiveRoomSuite<Suite>::StartServer(options);
    }
    void SetUp() override
    {
        LiveRoomSuite<Suite>::SetUp();
        if (this->HasFatalFailure())
            return;
        QJsonObject permissions;
        for (const char* right : {"room:kick", "room:mute_all"}) {
            permissions[right] = QJsonObject{{"rooms", "*"}};
        }
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", "hash-j"}, {"displayName", "Janus room"},
                                 {"roomFeatures", QJsonObject{{"ALLOW_ROOM_DRAW_TOOL", QJsonObject{{"value", "true"}}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}};
        this->fake.On("GET", "/admin-api/api/rooms/byHash/hash-j/access",
                      [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        this->fake.On("GET", QString("/admin-api/api/rooms/") + kRoom + "/server", [](const ReceivedRequest&) {
            return FakeResponse::Data(
                QJsonObject{{"signalingUrl", QString::fromStdString(LiveRoomSuite<Suite>::server->SecureUrl())}});
        });
        Backend::Auth0CredentialsEntity credentials;
        credentials.accessToken = "access-token-of-the-host";
        credentials.expiresIn = QDateTime::currentDateTimeUtc().addSecs(3600);
        this->api->GetAuthProvider()->SetAuthTokens(credentials, false);
    }

    // What the host turns on once in the room.
    enum class Media { None, Audio, AudioAndVideo };

    // The host opens the room from its link and joins it (a failure is fatal: call it inside
    // ASSERT_NO_FATAL_FAILURE).
    void JoinRoom(Media media = Media::AudioAndVideo, const RoomOptions& options = {})
    {
        auto& room = this->room;
        QSignalSpy connected(room.get(), &LiveRoom::RoomConnected);
        ASSERT_EQ(Describe(room->StartInteractive("hash-j", options)), "ok");
        ASSERT_TRUE(room->IsInitialized());
        room->ConnectToRoom();
        ASSERT_TRUE(WaitFor([&] { return connected.count() == 1; }, 20000)) << this->log.Text();
        if (media != Media::None)
            room->SetRoomAudioDisabled(false);
        if (media == Media::AudioAndVideo)
            room->SetRoomVideoDisabled(false);
    }
};

// A room of the service whose streams the test draws in windows: Qt Quick is put on Vulkan before the
// suite's first window, and the Vulkan contexts the windows shared are ended after its last.
template <class Suite>
class DrawnServiceRoomSuite : public ServiceRoomSuite<Suite> {
protected:
    static void SetUpTestSuite()
    {
        HalvorenApp::PrepareQMLRendering();
        ServiceRoomSuite<Suite>::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        ServiceRoomSuite<Suite>::TearDownTestSuite();
        Render::VulkanContext::DestroyAllContexts();
    }
};

} // namespace Halvoren::Test
