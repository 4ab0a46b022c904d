// Stream tiles of the live room on a real media server (Janus in the test's network namespace, the local
// fake service): bob joins with his camera, a remote application he runs and a shared screen, each a
// publisher of its own. What bob announces about his camera shows as the discs of its tile; the host's
// input over the application's tile reaches bob's end of the data channel in the form the core's
// remote-input receiver obeys; and the host's request for control of the shared screen reaches the
// sharer's receiver, which asks its user. A participant heard talking shows the speaker disc. Bob's
// received camera reaches the renderer's queue of his tile.
#include <gtest/gtest.h>

#include <QDir>
#include <QQmlEngine>
#include <QQuickWindow>
#include <nlohmann/json.hpp>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "gui/modules/Renderer/TableRenderHost.h"
#include "Utils.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "modules/RemoteAppInput/RemoteAppInputController.h"
#include "modules/Stream/StreamController.h"
#include "room/input/InputDeviceControl.h"
#include "room/JanusVideoRoomClient.h"
#include "room/input/RemoteInputHandler.h"

namespace Halvoren::Test {
namespace {

// The pointer and keys the receiver would synthesise, as text.
class RecordingInput : public InputDeviceControl {
public:
    void GenerateMouseMoveEvent(double x, double y, int held) override { Add("move", x, y, held); }
    void GenerateMouseDownEvent(int button, double x, double y) override { Add("down", x, y, button); }
    void GenerateMouseUpEvent(int button, double x, double y) override { Add("up", x, y, button); }
    void GenerateKeyDownEvent(int key) override { Add("key-down", 0, 0, key); }
    void GenerateKeyUpEvent(int key) override { Add("key-up", 0, 0, key); }
    void GenerateScrollEvent(double, double, double x, double y) override { Add("scroll", x, y, 0); }
    std::vector<std::string> events;

private:
    void Add(const char* what, double x, double y, int value)
    {
        events.push_back(std::string(what) + " " + QString::number(x).toStdString() + "," +
                         QString::number(y).toStdString() + " " + std::to_string(value));
    }
};

class AskingDelegate : public RemoteInputDelegate {
public:
    void RequestControlPermission(const std::string& inputId, const std::string& userId) override
    {
        asked.emplace_back(inputId, userId);
    }
    std::vector<std::pair<std::string, std::string>> asked;
};

class StreamTileRoomTest : public ServiceRoomSuite<StreamTileRoomTest> {
protected:
    void SetUp() override
    {
        ServiceRoomSuite::SetUp();
        if (HasFatalFailure())
            return;
        GUI::PrepareQmlEngine(engine);
        window.resize(700, 400);
        window.show();
    }
    std::unique_ptr<StreamController> Tile(const std::string& id)
    {
        std::unique_ptr<StreamController> tile(
            StreamController::Create(&engine, room->GetStream(id), nullptr, window.contentItem(), false));
        EXPECT_NE(tile, nullptr);
        if (tile)
            tile->setSize(QSizeF(640, 360));
        return tile;
    }
    static std::optional<DataChannelMessage> Received(const std::shared_ptr<OtherClient>& client, const char* type)
    {
        for (const auto& message : client->DataChannelMessages()) {
            const auto parsed = nlohmann::json::parse(message.message, nullptr, false);
            if (parsed.is_object() && parsed.value("type", "") == type)
                return message;
        }
        return std::nullopt;
    }

    QQmlEngine engine;
    QQuickWindow window;
};

TEST_F(StreamTileRoomTest, ActivityInputAndControlRequestsCrossTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));

    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const std::string camera = ParticipantId("bob");
    StreamIdentifier::StreamTypeSpecificParameters appParameters;
    appParameters.remoteAppID = "app-e2e";
    const std::string application =
        StreamIdentifier(StreamType::RemoteApp, "app-core", UserId("bob"), appParameters).ToString(true);
    const std::string share = ScreenshareId("share-core", "bob");
    auto bobCamera = JoinOther("bob", 0, token);
    JoinOther("bob", 0, token, application);
    const auto applicationEnd = otherClients.back();
    auto bobShare = JoinOther("bob", 0, token, share);
    const auto shareEnd = otherClients.back();
    ASSERT_TRUE(WaitFor(
        [&] { return room->HasStream(camera) && room->HasStream(application) && room->HasStream(share); }, 20000))
        << log.Text();

    // Bob turns his microphone and camera off: his tile's discs say so.
    auto cameraTile = Tile(camera);
    ASSERT_TRUE(cameraTile);
    auto* muted = cameraTile->findChild<QQuickItem*>("mutedIcon");
    auto* videoOff = cameraTile->findChild<QQuickItem*>("videoOffIcon");
    auto* soundOff = cameraTile->findChild<QQuickItem*>("soundOffIcon");
    ASSERT_TRUE(muted && videoOff && soundOff);
    EXPECT_FALSE(muted->isVisible());
    const std::string state = nlohmann::json{{"type", "stream-state-broadcast"},
                                             {"streamId", camera},
                                             {"message", {{"isAudioEnabled", false}, {"isVideoEnabled", false}}}}
                                  .dump();
    Every resend(200);
    ASSERT_TRUE(WaitFor(
        [&] {
            if (resend())
                bobCamera->SendDataChannelMessage(state);
            return muted->isVisible();
        },
        20000))
        << log.Text();
    // A thumbnail keeps its overlays, so the discs that need them show too.
    EXPECT_TRUE(videoOff->isVisible());
    // The host stops playing bob's sound: the sound-off disc.
    room->GetStream(camera)->SetAudioPlaybackEnabled(false);
    EXPECT_TRUE(WaitFor([&] { return soundOff->isVisible(); }));
    // The host pins bob's camera in the room's order: the pin disc.
    auto* pinned = cameraTile->findChild<QQuickItem*>("pinnedIcon");
    ASSERT_TRUE(pinned);
    EXPECT_FALSE(pinned->isVisible());
    room->GetStream(camera)->SetPinned(true);
    EXPECT_TRUE(WaitFor([&] { return pinned->isVisible(); }));

    // The host is let into bob's application and clicks into it.
    const auto service = Backend::RemoteAppService::Instance();
    const auto app = service->AddRemoteApp(
        "app-e2e", std::make_shared<Backend::Sidecar>(Backend::Sidecar::Params{"app-e2e", UserId("bob"), "", "", "", {}}), "");
    app->SetPermissions({true});
    auto applicationTile = Tile(application);
    ASSERT_TRUE(applicationTile);
    auto* input = new RemoteAppInputController(applicationTile.get());
    input->SetStreamController(applicationTile.get());
    ASSERT_TRUE(input->MayControl());
    input->SetHasControl(true);
    ASSERT_TRUE(input->HasControl());
    std::optional<DataChannelMessage> click;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (resend())
                input->mousePressed(Qt::LeftButton, 0.25, 0.75, 0, Qt::LeftButton, 0);
            click = Received(applicationEnd, "app-ctrl");
            return click.has_value();
        },
        20000))
        << log.Text();
    const auto clickJson = nlohmann::json::parse(click->message);
    EXPECT_EQ(clickJson.at("a"), "app-e2e");
    EXPECT_EQ(clickJson.at("e"), "mouse-down");
    EXPECT_EQ(clickJson.at("u"), room->GetConnectionUserID());
    // The receiver addressed as the application reads it as a left click at that point of its display.
    RemoteInputHandler receiver;
    receiver.Init(RemoteInputOptions{false, false});
    receiver.SetInputID("app-e2e");
    const auto recorded = std::make_shared<RecordingInput>();
    receiver.SetInputDeviceControl(recorded);
    receiver.HandleMessage(*click);
    EXPECT_EQ(recorded->events, std::vector<std::string>{"down 0.25,0.75 1"});

    // The host asks bob for control of his shared screen; bob's receiver asks bob, naming the host.
    auto shareTile = Tile(share);
    ASSERT_TRUE(shareTile);
    auto* shareInput = new RemoteAppInputController(shareTile.get());
    shareInput->SetStreamController(shareTile.get());
    ASSERT_TRUE(shareInput->CanRequestControl());
    std::optional<DataChannelMessage> request;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (resend())
                shareInput->requestControl();
            request = Received(shareEnd, "app-ctrl-permission-request");
            return request.has_value();
        },
        20000))
        << log.Text();
    RemoteInputHandler sharer;
    sharer.Init(RemoteInputOptions{true, false});
    sharer.SetInputID(share);
    // Who sent it: the participant bob's share connection has in the room, as the service vouches for it.
    sharer.SetDirectory(
        [&](const std::string& participant) { return bobShare->GetSignalingClient()->GetParticipantAppearance(participant); });
    sharer.SetVouchedParticipants({{request->participantId, room->GetConnectionUserID(), "Host", "claim-1"}});
    const auto asking = std::make_shared<AskingDelegate>();
    sharer.SetDelegate(asking);
    sharer.HandleMessage(*request);
    ASSERT_EQ(asking->asked.size(), 1u);
    EXPECT_EQ(asking->asked[0], std::make_pair(share, room->GetConnectionUserID()));

    service->RegisterRemoteAppDisconnected("app-e2e");
    (void)bobShare;
}

// Bob's camera as the core receives it from Janus goes the room's way to his stream's item, and the
// item's tile hands it to its renderer's queue: pictures of the camera's size, and new ones as they come.
TEST_F(StreamTileRoomTest, AReceivedCameraReachesTheRendererQueueOfItsTile)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());

    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const std::string camera = ParticipantId("bob");
    JoinOther("bob", 0, token);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(camera); }, 20000)) << log.Text();
    TableRenderHost host;
    auto tile = Tile(camera);
    ASSERT_TRUE(tile);
    tile->SetVulkanWindow(&host, false);

    std::optional<VideoFrameController::FrameInfo> taken;
    ASSERT_TRUE(WaitFor([&] { return (taken = tile->ConsumeProcessedFrame()).has_value(); }, 20000))
        << "the stream's item receiving: " << room->GetStream(camera)->IsSourceReceivingFrames();
    ASSERT_TRUE(taken->frame);
    EXPECT_EQ(taken->frame->width, 160);
    EXPECT_EQ(taken->frame->height, 120);
    EXPECT_EQ(tile->GetSourceWidth(), 160);
    // The queue emptied, the next picture in it came from the network after this one.
    while (tile->ConsumeProcessedFrame()) {
    }
    EXPECT_TRUE(WaitFor([&] { return (taken = tile->ConsumeProcessedFrame()).has_value() && taken->frame; }, 20000))
        << log.Text();
    tile.reset();
}

TEST_F(StreamTileRoomTest, TheParticipantHeardTalkingShowsTheSpeakerDisc)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::Audio));

    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    const std::string camera = ParticipantId("bob");
    JoinOther("bob", 0, token);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(camera); }, 20000)) << log.Text();
    auto tile = Tile(camera);
    ASSERT_TRUE(tile);
    auto* disc = tile->findChild<QQuickItem*>("activeSpeakerIcon");
    ASSERT_TRUE(disc);
    EXPECT_FALSE(disc->isVisible());

    // Bob's tone is the only sound in the room: the core hears him loudest.
    ASSERT_TRUE(WaitFor([&] { return disc->isVisible(); }, 20000)) << log.Text();
    EXPECT_EQ(room->GetActiveSpeakerID(), camera);
    EXPECT_TRUE(tile->IsActiveSpeaker());
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    const QString dir = QStringLiteral(HALVOREN_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + u"/ActiveSpeakerTile.png"_qs));
}

} // namespace
} // namespace Halvoren::Test
