// The play bar's controller on a room model that records its data channel: time and decibel texts,
// who may steer playback and volume of which stream in which room mode, the commands it sends to a
// publisher (seek rounding included), an own media file made by FFmpeg played, paused, broadcast and
// metered, previews fetched once per position, a camera hiding the bar, removal, the pop-out state
// of the active stream only, an idle bar's silence and the stream tile's hand-over to its bar.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <nlohmann/json.hpp>

#include "Utils.h"
#include "capture/file/VideoFileCapture.h"
#include "core/capture/file/MediaClips.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Stream/StreamController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "video/VideoFrameTransformer.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using json = nlohmann::json;

// Named: the test programs compile several test files as one unit.
namespace PlayBarControllerTesting {

const char* kBar = R"(
import QtQuick
import gui
PlayBarController {
    VideoFrameController { objectName: "videoFramePreviewController" }
}
)";

class PlayBarControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        // The media file's previews are scaled on the pool the room starts (VideoRoom::Init).
        VideoFrameTransformer::CreateThreadPool();
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->RoomConnectionComplete();
        ASSERT_TRUE(room->GetStreamPlaybackManager());
        QQmlComponent component(&engine);
        component.setData(kBar, QUrl("qrc:/PlayBarControllerTest.qml"));
        bar.reset(qobject_cast<PlayBarController*>(component.create()));
        ASSERT_TRUE(bar) << component.errorString().toStdString();
        ASSERT_TRUE(bar->GetPreviewController());
        bar->SetRoom(room, room->GetInformation());
    }
    void TearDown() override
    {
        bar.reset();
        for (const auto& id : ownCaptures) {
            VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(id, true);
        }
        VideoFrameTransformer::DestroyThreadPool();
    }

    std::string Id(StreamType type, const std::string& owner, const std::string& core = "core")
    {
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        if (type == StreamType::RemoteApp)
            parameters.remoteAppID = "app-" + core;
        return StreamIdentifier(type, type == StreamType::Participant ? UserId(owner) : core, UserId(owner), parameters)
            .ToString(true);
    }
    std::shared_ptr<StreamItem> Add(StreamType type, StreamDirection direction, const std::string& owner,
                                    const std::string& core = "core")
    {
        auto item = StreamItem::Create(room, Id(type, owner, core), type, direction, owner, true, nullptr);
        room->AddStream(item);
        return item;
    }
    // An own media file published as the media-file modal does (8-bit 4:2:0 pictures, the form the
    // previews are made in), in the room; its capture.
    std::shared_ptr<Stream::VideoFileCapture> StartOwnFile(const std::string& clip, const std::string& id,
                                                           const std::string& name)
    {
        FileStreamSettings settings;
        settings.parameters.location = FileLocation{clip, {}};
        settings.parameters.displayName = name;
        settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
        const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
        if (!outgoing->StartCapture(id, settings, false))
            return nullptr;
        ownCaptures.push_back(id);
        const auto capture = std::dynamic_pointer_cast<Stream::VideoFileCapture>(outgoing->GetCapture(id));
        if (capture)
            room->AddOutgoingStream(capture, id, name);
        return capture;
    }
    // A status of the stream as its publisher sends it.
    void Status(const std::shared_ptr<StreamItem>& item, const std::string& status)
    {
        const std::string owner = StreamIdentifier(item->GetKey(), true).ownerID;
        room->GetStreamPlaybackManager()->ProcessDataChannelMessage(DataChannelMessage(
            StreamIdentifier(StreamType::Participant, owner, owner, {}).ToString(true),
            R"({"type":"shared-file-playback","streamId":")" + item->GetKey() + R"(","status":)" + status + "}"));
    }
    std::vector<json> Actions()
    {
        std::vector<json> actions;
        for (const auto& text : room->sent) {
            const json message = json::parse(text);
            if (message.contains("action"))
                actions.push_back(message);
        }
        return actions;
    }

    QQmlEngine engine;
    std::shared_ptr<TestRoom> room;
    std::unique_ptr<PlayBarController> bar;
    std::vector<std::string> ownCaptures;
};


TEST(PlayBarTexts, TimeAndDecibelTables)
{
    struct TimeCase {
        int64_t millis;
        const char* text;
    };
    for (const TimeCase& c : std::vector<TimeCase>{{0, "00:00"},
                                                   {999, "00:00"},
                                                   {13000, "00:13"},
                                                   {59999, "00:59"},
                                                   {61000, "01:01"},
                                                   {3599999, "59:59"},
                                                   {3661000, "01:01:01"},
                                                   {360000000, "100:00:00"}}) {
        EXPECT_EQ(ComposeTimeString(c.millis).toStdString(), c.text) << c.millis;
    }
    PlayBarController bar;
    EXPECT_EQ(bar.GetCurrentVolumeDB().toStdString(), "+20.0dB") << "a new bar stands at the top";
    struct VolumeCase {
        double position;
        const char* text;
    };
    for (const VolumeCase& c : std::vector<VolumeCase>{{1.0, "+20.0dB"},
                                                       {0.75, "0.0dB"},
                                                       {0.59375, "-12.5dB"},
                                                       {0.8, "+4.0dB"},
                                                       {0.0, "-∞dB"},
                                                       {0.001, "-59.9dB"}}) {
        bar.SetCurrentVolume(c.position);
        EXPECT_EQ(bar.GetCurrentVolumeDB().toStdString(), c.text) << c.position;
    }
    EXPECT_EQ(bar.GetDefaultVolumePosition(), 0.75);
}

// Who may steer a stream: its publisher always, everybody when the publisher allowed it, nobody in
// a view-only or recording room; the volume of another's file is ours only when it is our own user's.
TEST_F(PlayBarControllerTest, ControlAndVolumeTable)
{
    struct Case {
        const char* name;
        StreamType type;
        const char* owner;
        int privileges;
        RoomMode mode;
        bool canControl;
        bool volumeEnabled;
        bool controlsVisible;
    };
    const std::vector<Case> cases{
        {"another's file, only its publisher", StreamType::File, "alice", 0, RoomMode::Conference, false, false, true},
        {"another's file, everybody", StreamType::File, "alice", 1, RoomMode::Conference, true, true, true},
        {"another's URL, everybody", StreamType::URL, "alice", 1, RoomMode::Conference, true, true, true},
        {"my user's file from elsewhere", StreamType::File, "me", 0, RoomMode::Conference, false, true, true},
        {"everybody, but view only", StreamType::File, "alice", 1, RoomMode::ViewOnly, false, true, true},
        {"everybody, but recording", StreamType::File, "alice", 1, RoomMode::Recording, false, true, true},
        {"stream-only room", StreamType::File, "alice", 1, RoomMode::StreamOnly, true, true, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        room->SetRoomMode(c.mode);
        const auto item = Add(c.type, StreamDirection::Incoming, c.owner, "c" + std::to_string(index++));
        bar->SetActiveStream(item);
        EXPECT_TRUE(bar->IsPlayBarVisible()) << c.name;
        Status(item, R"({"progress":1000,"duration":60000,"isPaused":false,"volume":0.5,"privileges":)"
                         + std::to_string(c.privileges) + "}");
        bar->UpdateActiveStreamPlaybackState();
        EXPECT_EQ(bar->CanControlPlayback(), c.canControl) << c.name;
        EXPECT_EQ(bar->IsVolumeControlEnabled(), c.volumeEnabled) << c.name;
        EXPECT_EQ(bar->IsPlaybackControlsVisible(), c.controlsVisible) << c.name;
        EXPECT_EQ(bar->GetCurrentVolume(), 0.5) << c.name;
        EXPECT_EQ(bar->GetTotalTime().toStdString(), "01:00") << c.name;
        EXPECT_EQ(bar->GetCurrentTime().toStdString(), "00:01") << c.name;
        EXPECT_FALSE(bar->IsPaused()) << c.name;
    }
    room->SetRoomMode(RoomMode::Conference);

    // A stream that cannot be played shows the bar for its volume, without controls or time.
    const auto app = Add(StreamType::RemoteApp, StreamDirection::Incoming, "alice");
    bar->SetActiveStream(app);
    EXPECT_TRUE(bar->IsPlayBarVisible());
    EXPECT_FALSE(bar->IsPlaybackControlsVisible());
    EXPECT_FALSE(bar->IsCurrentTimeVisible());
    EXPECT_FALSE(bar->IsVolumeControlVisible());
    EXPECT_FALSE(bar->IsVolumeControlEnabled());

    // A file without any playback record yet keeps its controls as set when it became active; its
    // publisher's first status, without a duration, hides them.
    const auto fresh = Add(StreamType::File, StreamDirection::Incoming, "alice", "fresh");
    ASSERT_TRUE(room->GetStreamPlaybackManager()->RemoveStreamDataChannel(fresh->GetKey()));
    bar->SetActiveStream(fresh);
    EXPECT_TRUE(bar->IsPlaybackControlsVisible());
    EXPECT_TRUE(bar->IsCurrentTimeVisible());
    EXPECT_TRUE(bar->IsVolumeControlVisible());
    Status(fresh, R"({"progress":0,"duration":0,"volume":0.25})");
    bar->UpdateActiveStreamPlaybackState();
    EXPECT_FALSE(bar->IsPlaybackControlsVisible());
    EXPECT_EQ(bar->GetCurrentVolume(), 0.25);
}

// The bar's commands on another's file go to its publisher as actions; a seek to the middle of a
// 10001 ms file rounds half away from zero.
TEST_F(PlayBarControllerTest, CommandsGoToThePublisher)
{
    const auto item = Add(StreamType::File, StreamDirection::Incoming, "alice");
    bar->SetActiveStream(item);
    Status(item, R"({"progress":0,"duration":10001,"isPaused":true,"privileges":1})");
    bar->UpdateActiveStreamPlaybackState();
    EXPECT_EQ(bar->GetDurationMillis(), 10001);
    room->sent.clear();
    bar->activeStreamSeek(0.5);
    bar->activeStreamNextFrame();
    bar->activeStreamPrevFrame();
    bar->activeStreamPlay();
    bar->activeStreamPause();
    const auto actions = Actions();
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions[0]["actionParams"], (json{{"millis", 5001}, {"relative", false}}));
    EXPECT_EQ(actions[1]["actionParams"], (json{{"millis", 1}, {"relative", true}}));
    EXPECT_EQ(actions[2]["actionParams"], (json{{"millis", -1}, {"relative", true}}));
    EXPECT_EQ(actions[3]["action"], "play");
    EXPECT_EQ(actions[4]["action"], "pause");
    for (const auto& action : actions) {
        EXPECT_EQ(action["streamId"], item->GetKey());
    }
    EXPECT_EQ(bar->getTimeForProgress(1.0).toStdString(), "00:10");
    Status(item, R"({"duration":3661000})");
    bar->UpdateActiveStreamPlaybackState();
    EXPECT_EQ(bar->getTimeForProgress(1.0).toStdString(), "01:01:01");
    EXPECT_EQ(bar->getTimeForProgress(0.5).toStdString(), "30:30");
    bar->exportNextFrame();
    EXPECT_FALSE(bar->CanExportNextFrame());
}

// An own media file, played by the real file capture: the bar follows it, drives it, the room hears
// its status four times a second and the meter's levels, from the meter's thread, reach the bar.
TEST_F(PlayBarControllerTest, AnOwnMediaFileIsPlayedFromTheBar)
{
    const std::string clip = MediaClipPath("h264_aac.mp4");
    ASSERT_FALSE(clip.empty());
    const std::string id = Id(StreamType::File, "me", "own");
    const auto capture = StartOwnFile(clip, id, "clip");
    ASSERT_TRUE(capture);
    const auto item = room->GetStream(id);
    ASSERT_TRUE(item);

    bar->SetActiveStream(item);
    EXPECT_TRUE(bar->IsPlayBarVisible());
    EXPECT_TRUE(bar->IsVolumeControlEnabled());
    EXPECT_FALSE(bar->GetMeterSubscriberID().empty());
    ASSERT_TRUE(WaitFor([&] { return bar->GetDurationMillis() > 9000 && bar->GetPositionMillis() > 0; }, 10000));
    EXPECT_TRUE(bar->CanControlPlayback());
    EXPECT_TRUE(bar->IsPlaybackControlsVisible());
    EXPECT_EQ(bar->GetTotalTime().toStdString(), "00:10");

    ASSERT_TRUE(WaitFor([&] { return bar->GetAudioChannelCount() == 2; }, 10000)) << "stereo levels";
    ASSERT_TRUE(WaitFor([&] {
        const auto levels = bar->GetAudioLevels();
        return std::any_of(levels.begin(), levels.end(), [](double level) { return level > 0.1; });
    }, 10000)) << "the tone is heard";

    bar->activeStreamPause();
    EXPECT_TRUE(capture->IsPaused());
    ASSERT_TRUE(WaitFor([&] { return bar->IsPaused(); }));
    bar->activeStreamSeek(0.5);
    ASSERT_TRUE(WaitFor([&] { return std::abs(bar->GetPositionMillis() - 5000) < 1000; }, 10000))
        << bar->GetPositionMillis();
    bar->activeStreamSetVolume(0.5);
    EXPECT_FLOAT_EQ(capture->GetCaptureVolume(), 0.5f);
    ASSERT_TRUE(WaitFor([&] { return bar->GetCurrentVolume() == 0.5; }));

    room->sent.clear();
    ASSERT_TRUE(WaitFor([&] {
        return std::count_if(room->sent.begin(), room->sent.end(), [&](const std::string& text) {
                   const json message = json::parse(text);
                   return message.value("streamId", "") == id && message.contains("status")
                       && message["status"].value("isPaused", false);
               }) >= 2;
    }, 3000)) << "the room hears the paused status again and again";

    // Previews: one fetch per rounded position.
    QSignalSpy previews(bar.get(), &PlayBarController::PreviewProgressChanged);
    bar->SetPreviewProgress(0.25);
    bar->SetPreviewProgress(0.25);
    EXPECT_EQ(previews.count(), 1);
    EXPECT_TRUE(bar->HasPreview() || !bar->IsPreviewLoading());
    bar->SetPreviewProgress(0.75);
    EXPECT_EQ(previews.count(), 2);
    // Once the capture has made its previews, a new position shows a picture.
    int step = 0;
    EXPECT_TRUE(WaitFor([&] {
        bar->SetPreviewProgress(0.3 + 0.001 * (++step % 100));
        return bar->HasPreview() && !bar->IsPreviewLoading();
    }, 15000)) << "loading " << bar->IsPreviewLoading();

    bar->SetActiveStream(nullptr);
    EXPECT_TRUE(bar->GetMeterSubscriberID().empty()) << "the meter let go";
}

// Ten minutes of media: a place asked while the previews are being made answers "loading", and its
// picture comes without the place being asked again (a pointer resting on the seek line). A fast
// machine makes the capture's own previews before the bar has the duration, so once they are done the
// file makes them again, and the place is asked while it does.
TEST_F(PlayBarControllerTest, APreviewAskedWhileLoadingComesWithoutAnotherAsk)
{
    const std::string clip = MediaClipPath("long600.mp4");
    ASSERT_FALSE(clip.empty());
    const std::string id = Id(StreamType::File, "me", "long");
    const auto capture = StartOwnFile(clip, id, "long");
    ASSERT_TRUE(capture);
    bar->SetActiveStream(room->GetStream(id));
    ASSERT_TRUE(WaitFor([&] { return bar->GetDurationMillis() > 500000; }, 10000));
    const auto file = capture->GetFile();
    ASSERT_TRUE(WaitFor([&] { return !file->IsLoadingPreviews() && capture->GetPreviewForPosition(590000); }, 20000))
        << "the capture's own previews";

    auto reload = std::async(std::launch::async,
                             [file] { return file->LoadThumbnailPreviews(60, 150, 150, kStreamPixelFormat8Bit420); });
    // Loading, and the earlier pictures gone.
    while (!(file->IsLoadingPreviews() && !capture->GetPreviewForPosition(540000))
           && reload.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        std::this_thread::yield();
    bar->SetPreviewProgress(0.9);
    ASSERT_TRUE(bar->IsPreviewLoading()) << "the previews were made again before the place was asked";
    EXPECT_TRUE(WaitFor([&] { return bar->HasPreview() && !bar->IsPreviewLoading(); }, 20000))
        << "the place asked while loading never got its picture";
    EXPECT_TRUE(reload.get());
    bar->SetActiveStream(nullptr);
}

TEST_F(PlayBarControllerTest, ACameraHidesTheBarAndRemovalDropsOnlyItsStream)
{
    const auto file = Add(StreamType::File, StreamDirection::Incoming, "alice", "one");
    const auto other = Add(StreamType::File, StreamDirection::Incoming, "alice", "two");
    const auto camera = Add(StreamType::Participant, StreamDirection::Incoming, "alice");
    const auto manager = room->GetStreamPlaybackManager();
    ASSERT_TRUE(manager->StreamDataChannelExists(file->GetKey()));
    ASSERT_TRUE(manager->StreamDataChannelExists(other->GetKey()));

    bar->SetActiveStream(file);
    EXPECT_TRUE(bar->IsPlayBarVisible());
    EXPECT_EQ(bar->GetStreamName(), file->GetSourceName());
    bar->SetActiveStream(camera);
    EXPECT_FALSE(bar->IsPlayBarVisible());
    EXPECT_FALSE(bar->IsMetadataButtonVisible());
    EXPECT_FALSE(bar->IsPlaybackControlsVisible());
    EXPECT_TRUE(bar->GetStreamName().isEmpty());

    bar->SetActiveStream(file);
    QSignalSpy removed(bar.get(), &PlayBarController::streamRemoved);
    bar->RemoveStreamIfExists(other->GetKey());
    EXPECT_FALSE(manager->StreamDataChannelExists(other->GetKey()));
    EXPECT_TRUE(manager->StreamDataChannelExists(file->GetKey()));
    EXPECT_EQ(bar->GetActiveStream(), file);
    EXPECT_EQ(removed.count(), 0);
    bar->RemoveStreamIfExists(file->GetKey());
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(bar->GetActiveStream());
    EXPECT_FALSE(bar->IsPlayBarVisible());
}

// The bar follows the pop-out state of its active stream only, and keeps no earlier stream alive.
TEST_F(PlayBarControllerTest, PopOutFollowsOnlyTheActiveStream)
{
    auto first = Add(StreamType::File, StreamDirection::Incoming, "alice", "one");
    const auto second = Add(StreamType::File, StreamDirection::Incoming, "alice", "two");
    const long held = first.use_count();
    bar->SetActiveStream(first);
    first->SetPoppedOut(true);
    EXPECT_TRUE(bar->IsPlayBarPoppedOut());
    first->SetPoppedOut(false);
    EXPECT_FALSE(bar->IsPlayBarPoppedOut());

    bar->SetActiveStream(second);
    EXPECT_EQ(first.use_count(), held) << "the earlier stream is let go";
    QSignalSpy poppedOut(bar.get(), &PlayBarController::PlayBarPoppedOutChanged);
    first->SetPoppedOut(true);
    EXPECT_FALSE(bar->IsPlayBarPoppedOut());
    EXPECT_EQ(poppedOut.count(), 0);
    second->SetPoppedOut(true);
    EXPECT_TRUE(bar->IsPlayBarPoppedOut());
}

// Once the shown state has settled, the 30 ms poll announces nothing.
TEST_F(PlayBarControllerTest, AnIdleBarIsSilent)
{
    const auto item = Add(StreamType::File, StreamDirection::Incoming, "alice");
    bar->SetActiveStream(item);
    Status(item, R"({"progress":2000,"duration":60000,"isPaused":true,"volume":0.75,"privileges":1})");
    bar->UpdateActiveStreamPlaybackState();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject* meta = &PlayBarController::staticMetaObject;
    for (int i = QQuickItem::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(bar.get(), method));
    }
    ASSERT_GT(spies.size(), 20u);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    for (const auto& spy : spies) {
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
    }
}

// A tile of a stream that can be played or driven hands its bar the room and the stream; a camera's
// tile has no bar to hand anything.
TEST_F(PlayBarControllerTest, TheTileHandsItsBarTheStream)
{
    struct Case {
        const char* name;
        StreamType type;
        bool hasBar;
    };
    int index = 0;
    for (const Case& c : std::vector<Case>{{"file", StreamType::File, true},
                                           {"URL", StreamType::URL, true},
                                           {"asset", StreamType::DAM, true},
                                           {"remote application", StreamType::RemoteApp, true},
                                           {"camera", StreamType::Participant, false},
                                           {"screen", StreamType::Screenshare, false}}) {
        const auto item = Add(c.type, StreamDirection::Incoming, "alice", "t" + std::to_string(index++));
        std::unique_ptr<StreamController> tile(StreamController::Create(&engine, item, nullptr, nullptr, false));
        ASSERT_TRUE(tile) << c.name;
        PlayBarController* tileBar = tile->GetPlayBarController();
        EXPECT_EQ(tileBar != nullptr, c.hasBar) << c.name;
        if (tileBar) {
            EXPECT_EQ(tileBar->GetActiveStream(), item) << c.name;
            EXPECT_TRUE(tileBar->IsPlayBarVisible()) << c.name;
        }
    }
}

} // namespace PlayBarControllerTesting
