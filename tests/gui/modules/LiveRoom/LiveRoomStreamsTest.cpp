// What the live room does with the streams it is given and the frames the core hands it: the switches
// a stream gets before it joins (by room mode, whose stream it is and its kind), the local camera's
// quality adapter and mirrored preview, the route each stream's frames take (device-settings preview,
// source previews, tiles), source previews that keep their handles, restarts on connection trouble,
// full-screen playback and a second Terminate.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "gui/modules/Room/TestRoom.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LiveRoom/StreamSwitches.h"
#include "modules/Room/DeleteOnOwnThread.h"
#include "modules/StreamModals/SourcePreview/SourcePreview.h"
#include "modules/StreamModals/SourcePreview/SourcePreviewRegistry.h"
#include "modules/StreamModals/StreamModalCreate.h"
#include "rtc/base/TimeUtils.h"
#include "rtc/video/I420Buffer.h"
#include "room/ConnectionParameters.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "support/FrameSink.h"
#include "support/TestCapture.h"
#include "room/stream/VideoQualityAdapter.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// A live room whose reach into the core room and the window is recorded.
class RecordingLiveRoom : public LiveRoom {
public:
    static std::shared_ptr<RecordingLiveRoom> Create()
    {
        auto room = std::shared_ptr<RecordingLiveRoom>(new RecordingLiveRoom(), DeleteOnOwnThread());
        room->StartInit();
        room->SetUserID(UserId("me"));
        return room;
    }
    struct Restart {
        std::string streamId;
        std::optional<bool> video, audio;
    };
    std::vector<Restart> restarts;
    std::vector<std::string> renegotiated;
    std::vector<bool> fullScreen;

protected:
    void RestartInboundPeerConnection(const std::string& id, const StreamComponentConfiguration& c) override
    {
        restarts.push_back({id, c.video, c.audio});
    }
    void RenegotiateOutboundPeerConnection(const std::string& id) override { renegotiated.push_back(id); }
    void SetWindowFullScreen(bool on) override { fullScreen.push_back(on); }
};

std::shared_ptr<TestFrame> SmallFrame()
{
    return std::make_shared<TestFrame>(64, 36);
}

TEST(LiveRoomStreamsTest, SwitchesByModeOwnerAndKind)
{
    using T = StreamType;
    struct Case {
        RoomMode mode;
        bool local, owned;
        T type;
        StreamSwitches expected;
    };
    const auto on = [](bool playback) { return StreamSwitches{true, false, true, true, playback}; };
    // The local camera with the user's choice: camera off, microphone on, speaker off.
    const StreamSwitches camera{true, true, false, true, false};
    const StreamSwitches untouched{};
    const StreamSwitches captureOff{true, false, false, false, std::nullopt};
    const Case cases[] = {
        {RoomMode::Conference, true, true, T::Participant, camera},
        {RoomMode::Conference, false, false, T::Participant, on(true)},
        {RoomMode::Conference, false, false, T::Screenshare, on(true)},
        // The user's own capture sources are not played back; files, assets, links and apps are.
        {RoomMode::Conference, false, true, T::Content, on(false)},
        {RoomMode::Conference, false, true, T::DeckLink, on(false)},
        {RoomMode::Conference, false, true, T::Device, on(false)},
        {RoomMode::Conference, false, true, T::KLT, on(false)},
        {RoomMode::Conference, false, true, T::OVL, on(false)},
        {RoomMode::Conference, false, true, T::Elgato, on(false)},
        {RoomMode::Conference, false, true, T::NDI, on(false)},
        {RoomMode::Conference, false, true, T::Screenshare, on(false)},
        {RoomMode::Conference, false, true, T::File, on(true)},
        {RoomMode::Conference, false, true, T::DAM, on(true)},
        {RoomMode::Conference, false, true, T::URL, on(true)},
        {RoomMode::Conference, false, true, T::AppleTV, on(true)},
        {RoomMode::Conference, false, true, T::RemoteApp, on(true)},
        {RoomMode::Conference, false, true, T::RecordingAgent, on(true)},
        {RoomMode::Conference, false, true, T::Dummy, on(true)},
        {RoomMode::StreamOnly, true, true, T::Participant, StreamSwitches{false, false, std::nullopt, std::nullopt, std::nullopt}},
        {RoomMode::StreamOnly, false, true, T::Screenshare, on(false)},
        {RoomMode::StreamOnly, false, false, T::Participant, on(true)},
        {RoomMode::ViewOnly, true, true, T::Participant, captureOff},
        {RoomMode::ViewOnly, false, true, T::Screenshare, untouched},
        {RoomMode::Recording, true, true, T::RecordingAgent, captureOff},
        {RoomMode::Recording, false, false, T::Participant, untouched},
    };
    for (const Case& c : cases) {
        const StreamSwitches got = ChooseStreamSwitches(c.mode, c.local, c.owned, c.type, false, true, false);
        EXPECT_EQ(got, c.expected) << "mode " << int(c.mode) << " local " << c.local << " owned " << c.owned
                                   << " type " << int(c.type);
    }
}

// The local camera of a conference room gets the room's quality adapter, and its own preview comes
// back mirrored; a stream-only room never adds it.
TEST(LiveRoomStreamsTest, TheLocalCameraIsSetUpWhenAdded)
{
    const auto room = RecordingLiveRoom::Create();
    const std::string id = room->GetLocalParticipantStreamID();
    auto capture = std::make_shared<TestCapture>();
    auto record = std::make_shared<OutgoingStreamManager::OutgoingStream>();
    record->streamId = id;
    record->capture = capture;
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    outgoing->SetStream(id, record);
    ASSERT_FALSE(room->GetVideoQualityAdapter());

    room->SetMainStreamCameraEnabled(false);
    room->AddStream(StreamItem::CreateOutgoing(room, id, "Me", capture));
    ASSERT_TRUE(room->GetLocalParticipantStream());
    EXPECT_TRUE(room->GetVideoQualityAdapter());
    EXPECT_TRUE(capture->IsLocalMirroringEnabled());
    EXPECT_FALSE(capture->IsVideoCaptureEnabled(false)) << "the camera choice made before it joined";

    // Bright on the left, dark on the right; the preview shows it the other way round.
    FrameSink preview;
    capture->InitCapture();
    capture->AddRenderSink(&preview);
    auto buffer = RTC::I420Buffer::Create(64, 16);
    for (int row = 0; row < 16; ++row) {
        for (int x = 0; x < 64; ++x)
            buffer->MutableDataY()[row * buffer->StrideY() + x] = x < 32 ? 220 : 30;
    }
    capture->BroadcastVideoFrame(
        RTC::VideoFrame::Builder().set_video_frame_buffer(buffer).set_timestamp_us(RTC::TimeMicros()).build(), true);
    ASSERT_EQ(preview.Count(), 1u);
    const auto shown = preview.Last().video_frame_buffer()->ToI420();
    EXPECT_LT(shown->DataY()[0], 100);
    EXPECT_GT(shown->DataY()[63], 150);
    capture->RemoveSink(&preview);
    capture->ShutDownCapture();
    room->Terminate();
    outgoing->EraseStream(id);

    const auto streamOnly = RecordingLiveRoom::Create();
    streamOnly->SetRoomMode(RoomMode::StreamOnly);
    streamOnly->AddStream(StreamItem::CreateOutgoing(streamOnly, streamOnly->GetLocalParticipantStreamID(), "Me",
                                                     std::make_shared<TestCapture>()));
    EXPECT_FALSE(streamOnly->GetLocalParticipantStream());
    streamOnly->Terminate();
}

// A modal's preview restarts as often as its settings change: it stays registered once, and its close
// removes exactly that registration, not another modal's.
TEST(LiveRoomStreamsTest, AModalsPreviewIsRegisteredOnceWhateverItsRestarts)
{
    const auto room = RecordingLiveRoom::Create();
    SourcePreview mine, other;
    mine.SetStreamID("device-a");
    other.SetStreamID("device-a");
    const int othersHandle = room->AddSourcePreview(&other);
    {
        StreamModals::PreviewRegistration registration;
        EXPECT_EQ(registration.Register(room, nullptr), -1);
        const int handle = registration.Register(room, &mine);
        ASSERT_GE(handle, 0);
        for (int restart = 0; restart < 3; ++restart)
            EXPECT_EQ(registration.Register(room, &mine), handle);
        room->GetSourcePreviews().HandlePreviewVideoFrame("device-a", SmallFrame());
        EXPECT_EQ(mine.GetFrameCount(), 1);
        registration.Remove();
        registration.Remove();
        room->GetSourcePreviews().HandlePreviewVideoFrame("device-a", SmallFrame());
        EXPECT_EQ(mine.GetFrameCount(), 1) << "removed on close";
        EXPECT_EQ(other.GetFrameCount(), 2) << "the other modal's registration stays";
        registration.Register(room, &mine);
    }
    room->GetSourcePreviews().HandlePreviewVideoFrame("device-a", SmallFrame());
    EXPECT_EQ(mine.GetFrameCount(), 1) << "the registration's end removes it";
    room->DeleteSourcePreview(othersHandle);
    room->Terminate();
}

// Each handle names its own preview until its own delete, whatever is deleted meanwhile; a preview
// registered twice gets each frame once.
TEST(LiveRoomStreamsTest, SourcePreviewHandlesStayValid)
{
    const auto room = RecordingLiveRoom::Create();
    SourcePreview first, second, third;
    first.SetStreamID("device-a");
    first.SetDeviceID(4);
    second.SetStreamID("device-b");
    second.SetDeviceID(7);
    third.SetStreamID("device-b");
    EXPECT_EQ(room->AddSourcePreview(nullptr), -1);
    const int a = room->AddSourcePreview(&first);
    const int b = room->AddSourcePreview(&second);
    const int again = room->AddSourcePreview(&second);
    ASSERT_GE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, again);

    room->GetSourcePreviews().HandlePreviewVideoFrame("device-b", SmallFrame());
    EXPECT_EQ(second.GetFrameCount(), 1);
    EXPECT_EQ(first.GetFrameCount(), 0);

    // Deleting the first leaves the others' handles meaning what they meant.
    room->DeleteSourcePreview(a);
    room->DeleteSourcePreview(a);
    room->DeleteSourcePreview(-1);
    EXPECT_FALSE(room->HasSourcePreviewForDevice(4));
    EXPECT_TRUE(room->HasSourcePreviewForDevice(7));
    const int c = room->AddSourcePreview(&third);
    room->DeleteSourcePreview(again);
    room->GetSourcePreviews().HandlePreviewVideoFrame("device-b", SmallFrame());
    EXPECT_EQ(second.GetFrameCount(), 2) << "still registered under its first handle";
    EXPECT_EQ(third.GetFrameCount(), 1);
    room->DeleteSourcePreview(b);
    room->GetSourcePreviews().HandlePreviewVideoFrame("device-b", SmallFrame());
    EXPECT_EQ(second.GetFrameCount(), 2);
    EXPECT_EQ(third.GetFrameCount(), 2);
    EXPECT_FALSE(room->HasSourcePreviewForDevice(7));

    // A destroyed preview is skipped; the end of the session lets go of the rest.
    {
        SourcePreview gone;
        gone.SetStreamID("device-b");
        room->AddSourcePreview(&gone);
    }
    room->GetSourcePreviews().HandlePreviewVideoFrame("device-b", SmallFrame());
    EXPECT_EQ(third.GetFrameCount(), 3);
    room->SourcePreviewQuitAll();
    room->GetSourcePreviews().HandlePreviewVideoFrame("device-b", SmallFrame());
    EXPECT_EQ(third.GetFrameCount(), 3);
    room->DeleteSourcePreview(c);
    room->Terminate();
}

// A stream's frame function is chosen when the core wires the stream and keeps its route.
TEST(LiveRoomStreamsTest, FramesTakeTheRouteChosenWhenWired)
{
    auto room = RecordingLiveRoom::Create();
    const std::string alice = ParticipantId("alice");
    const auto item = StreamItem::CreateIncoming(room, alice, "Alice", true);
    room->AddStream(item);
    SourcePreview preview;
    preview.SetStreamID("capture-card");
    room->AddSourcePreview(&preview);

    const auto toTile = room->GetVideoFrameCallback(alice);
    const auto toPreview = room->GetVideoFrameCallback("capture-card");
    const auto toSettings = room->GetVideoFrameCallback(MainDeviceSettingsController::GetCaptureStreamID());
    const auto frame = SmallFrame();
    toTile(frame);
    EXPECT_EQ(item->GetCurrentFrame(), frame);
    toPreview(frame);
    EXPECT_EQ(preview.GetFrameCount(), 1);
    EXPECT_EQ(preview.GetCurrentVideoFrame(), frame);
    // No device settings yet: dropped.
    toSettings(frame);

    // A preview for the tile's stream that appears later does not take the tile's frames.
    SourcePreview late;
    late.SetStreamID(alice);
    room->AddSourcePreview(&late);
    const auto second = SmallFrame();
    toTile(second);
    EXPECT_EQ(item->GetCurrentFrame(), second);
    EXPECT_EQ(late.GetFrameCount(), 0);

    // Once the room is gone every route drops its frames.
    room->Terminate();
    std::weak_ptr<RecordingLiveRoom> weak = room;
    room.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(weak.expired());
    toPreview(frame);
    EXPECT_EQ(preview.GetFrameCount(), 1);
}

TEST(LiveRoomStreamsTest, ConnectionTroubleRestartsTheStream)
{
    const auto room = RecordingLiveRoom::Create();
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob");
    const auto aliceItem = StreamItem::CreateIncoming(room, alice, "Alice", true);
    room->AddStream(aliceItem);
    const std::string local = room->GetLocalParticipantStreamID();

    // Trouble clearing only clears the flag.
    room->OnConnectionStatusUpdate(alice, true);
    EXPECT_TRUE(aliceItem->HasConnectionIssues());
    room->OnConnectionStatusUpdate(alice, false);
    EXPECT_FALSE(aliceItem->HasConnectionIssues());
    ASSERT_EQ(room->restarts.size(), 1u);
    EXPECT_EQ(room->restarts[0].streamId, alice);
    EXPECT_EQ(room->restarts[0].video, aliceItem->IsVideoCaptureEnabled(false));
    EXPECT_EQ(room->restarts[0].audio, aliceItem->IsAudioCaptureEnabled(false));

    // The user's camera is renegotiated, not subscribed again; a stream the room lacks is restarted
    // with the user's own switches.
    room->SetMainStreamCameraEnabled(false);
    room->OnConnectionStatusUpdate(local, true);
    room->OnConnectionStatusUpdate(bob, true);
    EXPECT_EQ(room->renegotiated, std::vector<std::string>{local});
    ASSERT_EQ(room->restarts.size(), 2u);
    EXPECT_EQ(room->restarts[1].streamId, bob);
    EXPECT_EQ(room->restarts[1].video, std::optional<bool>(false));
    EXPECT_EQ(room->restarts[1].audio, std::optional<bool>(true));
    room->Terminate();
}

TEST(LiveRoomStreamsTest, FullScreenPlaybackTakesTheStageFromAGrid)
{
    struct Case {
        MainViewerLayout layout;
        bool withId;
        bool fullScreen;
        MainViewerLayout layoutAfter;
        bool locked;
    };
    const Case cases[] = {
        {MainViewerLayout::Grid, true, true, MainViewerLayout::ActiveSpeaker, true},
        {MainViewerLayout::Grid, false, true, MainViewerLayout::Grid, false},
        {MainViewerLayout::Grid, true, false, MainViewerLayout::Grid, false},
        {MainViewerLayout::ActiveSpeaker, true, true, MainViewerLayout::ActiveSpeaker, false},
        // Without content the auto-adjusted stage shows the grid.
        {MainViewerLayout::AutoAdjusted, true, true, MainViewerLayout::ActiveSpeaker, true},
    };
    for (const Case& c : cases) {
        const auto room = RecordingLiveRoom::Create();
        const std::string alice = ParticipantId("alice");
        room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
        MainViewerLayoutController& stage = *room->GetStageLayout();
        stage.ForceMainViewerLayout(c.layout);
        room->SetFullScreenPlaybackMode(c.withId ? alice : std::string(), c.fullScreen);
        EXPECT_EQ(stage.GetMainViewerLayout(), c.layoutAfter) << int(c.layout) << c.withId << c.fullScreen;
        EXPECT_EQ(stage.GetLockedStreamID(), c.locked ? alice : std::string()) << int(c.layout) << c.withId;
        // The window follows on the next pass, in every case.
        EXPECT_TRUE(room->fullScreen.empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(room->fullScreen, std::vector<bool>{c.fullScreen});
        room->Terminate();
    }
}

// Terminate runs from the main window and again when the room goes; the second finds nothing of its own.
TEST(LiveRoomStreamsTest, TerminateTwice)
{
    const auto room = RecordingLiveRoom::Create();
    room->AddStream(StreamItem::CreateIncoming(room, ParticipantId("alice"), "Alice", true));
    SourcePreview preview;
    preview.SetStreamID("capture-card");
    room->AddSourcePreview(&preview);
    room->Terminate();
    EXPECT_TRUE(room->GetStreams().empty());
    EXPECT_FALSE(room->GetMainDeviceSettingsController());
    EXPECT_FALSE(room->GetScreenCapturePreview());
    room->GetSourcePreviews().HandlePreviewVideoFrame("capture-card", SmallFrame());
    EXPECT_EQ(preview.GetFrameCount(), 0);
    room->Terminate();
    EXPECT_TRUE(room->GetStreams().empty());
    EXPECT_EQ(room->GetActiveSpeakerID(), "");
    EXPECT_FALSE(room->GetThumbnailsWindow());
    QCoreApplication::processEvents();
}

TEST(LiveRoomStreamsTest, ADetachedStripIsCentredOnItsScreen)
{
    struct Case {
        QRect available;
        QSize strip;
        QPoint origin;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {1000, 160}, {460, 460}},
        {{0, 0, 1920, 1080}, {1001, 161}, {459, 459}},
        // A second screen to the right, below a top bar.
        {{1920, 28, 2560, 1412}, {800, 300}, {2800, 584}},
        // Larger than the screen: rounded toward zero on both sides.
        {{0, 0, 1000, 700}, {1201, 901}, {-100, -100}},
        {{-1280, 0, 1280, 1024}, {1001, 200}, {-1140, 412}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LiveRoom::DetachedThumbnailsOrigin(c.available, c.strip), c.origin)
            << c.available.x() << "," << c.available.y() << " " << c.strip.width() << "x" << c.strip.height();
    }
}

} // namespace
