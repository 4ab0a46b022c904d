// Shared playback across processes on the real media server: the host publishes an FFmpeg-made clip
// and its play bar broadcasts the clip's status; a participant in a process of its own steers it only
// when the host let everybody do so, cannot rewrite its status and cannot make the host keep records
// of streams the room lacks. The participant's own clip is followed by the host's bar from the
// statuses it sends, and the bar's commands reach it. His texts nested far too deep, drawings and
// playback commands alike, are dropped on arrival.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>

#include <nlohmann/json.hpp>

#include "Utils.h"
#include "capture/file/VideoFileCapture.h"
#include "core/capture/file/MediaClips.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "gui/modules/LiveRoom/RoomClientProcess.h"
#include "modules/Drawings/DrawingsShape.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "room/DataChannelMessage.h"
#include "room/IncomingStreamManager.h"

namespace Halvoren::Test {
// Named: the test programs compile several test files as one unit.
namespace PlayBarJanusTesting {

using json = nlohmann::json;

const char* kBar = R"(
import QtQuick
import gui
PlayBarController {
    VideoFrameController { objectName: "videoFramePreviewController" }
}
)";

std::string Action(const std::string& streamId, const std::string& action, const json& parameters = nullptr)
{
    json message{{"type", "shared-file-playback"}, {"streamId", streamId}, {"action", action}};
    if (!parameters.is_null())
        message["actionParams"] = parameters;
    return message.dump();
}

std::string StatusOf(const std::string& streamId, const json& status)
{
    return json{{"type", "shared-file-playback"}, {"streamId", streamId}, {"status", status}}.dump();
}

// True at most every quarter of a second: paces a message sent again until the first one lands.
class Pace {
public:
    bool operator()()
    {
        if (timer_.isValid() && timer_.elapsed() < 250)
            return false;
        timer_.restart();
        return true;
    }

private:
    QElapsedTimer timer_;
};

class SharedPlaybackJanusTest : public ServiceRoomSuite<SharedPlaybackJanusTest> {
protected:
    void SetUp() override
    {
        ServiceRoomSuite<SharedPlaybackJanusTest>::SetUp();
        GUI::PrepareQmlEngine(engine);
    }
    void TearDown() override
    {
        bars.clear();
        for (const auto& id : ownClips)
            VideoRoom::Instance()->GetOutgoingStreamManager()->EndCapture(id, true);
        ServiceRoomSuite<SharedPlaybackJanusTest>::TearDown();
    }

    // The host's play bar on the stream, as a tile makes it.
    PlayBarController* Bar(const std::shared_ptr<StreamItem>& item)
    {
        QQmlComponent component(&engine);
        component.setData(kBar, QUrl("qrc:/PlayBarJanusTest.qml"));
        auto* bar = qobject_cast<PlayBarController*>(component.create());
        EXPECT_TRUE(bar) << component.errorString().toStdString();
        if (!bar)
            return nullptr;
        bars.emplace_back(bar);
        bar->SetRoom(room, room->GetInformation());
        bar->SetActiveStream(item);
        return bar;
    }

    // The host publishes the clip into the room; its capture, once the room lists the stream.
    std::shared_ptr<Stream::VideoFileCapture> PublishClip(PlaybackControlPrivileges privileges, std::string& id)
    {
        FileStreamSettings settings;
        settings.parameters.location = FileLocation{MediaClipPath("h264_aac.mp4"), {}};
        settings.parameters.displayName = "clip";
        // As the media-file modal publishes it: 8-bit 4:2:0 pictures.
        settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
        settings.parameters.playbackControlPrivileges = privileges;
        id = settings.GenerateStreamID(UserId("host")).ToString(true);
        EXPECT_TRUE(VideoRoom::Instance()->StartOutgoingStream(settings, id));
        ownClips.push_back(id);
        EXPECT_TRUE(WaitFor([&] { return room->GetStream(id) != nullptr; }, 20000)) << log.Text();
        return std::dynamic_pointer_cast<Stream::VideoFileCapture>(
            VideoRoom::Instance()->GetOutgoingStreamManager()->GetCapture(id));
    }

    QQmlEngine engine;
    std::vector<std::unique_ptr<PlayBarController>> bars;
    std::vector<std::string> ownClips;
};

TEST_F(SharedPlaybackJanusTest, TheHostsClipObeysAnotherProcessOnlyWhenEverybodyMaySteerIt)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    // The host's clips are played by the file capture from here on (its camera, off, is not restarted).
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
    std::string onlyMine;
    std::string everybodys;
    const auto mine = PublishClip(PlaybackControlPrivileges::OnlyLocal, onlyMine);
    const auto shared = PublishClip(PlaybackControlPrivileges::AllParticipants, everybodys);
    ASSERT_TRUE(mine && shared);
    const float mineVolume = mine->GetCaptureVolume();
    PlayBarController* bar = Bar(room->GetStream(everybodys));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WaitFor([&] { return bar->GetDurationMillis() > 9000; }, 10000));

    const std::string bob = ParticipantId("bob");
    RoomClientProcess bobProcess(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bob);
    ASSERT_EQ(bobProcess.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();

    // The host's bar tells the room where its clips are, and which of them everybody may steer.
    const auto heard = [&](const std::string& text) { return std::atoi(bobProcess.Send("containing " + text).c_str()) > 0; };
    ASSERT_TRUE(WaitFor([&] { return heard("\"privileges\":1") && heard("\"privileges\":0"); }, 20000)) << log.Text();
    EXPECT_TRUE(heard("\"streamId\":\"" + everybodys + "\""));

    // Bob pauses both clips: only the one everybody may steer stops. Sent again until it lands (the
    // data channel opens a moment after the join); the refused pause goes first on the same channel.
    Pace pace;
    ASSERT_TRUE(WaitFor([&] {
        if (pace()) {
            bobProcess.Send("send " + Action(onlyMine, "pause"));
            bobProcess.Send("send " + Action(everybodys, "pause"));
        }
        return shared->IsPaused();
    }, 20000)) << log.Text();
    EXPECT_FALSE(mine->IsPaused()) << "only the host steers its own-only clip";
    ASSERT_TRUE(WaitFor([&] { return bar->IsPaused(); }));

    // He seeks and sets the volume; the host's capture and bar follow.
    bobProcess.Send("send " + Action(everybodys, "seek", {{"millis", 5000}, {"relative", false}}));
    bobProcess.Send("send " + Action(everybodys, "setVolume", {{"volume", 0.25}}));
    ASSERT_TRUE(WaitFor([&] { return std::abs(bar->GetPositionMillis() - 5000) < 1000; }, 10000))
        << bar->GetPositionMillis();
    ASSERT_TRUE(WaitFor([&] { return shared->GetCaptureVolume() == 0.25f && bar->GetCurrentVolume() == 0.25; }, 10000));
    bobProcess.Send("send " + Action(onlyMine, "setVolume", {{"volume", 0.25}}));

    // A status he forges for the host's clip changes nothing the bar shows.
    bobProcess.Send("send " + StatusOf(everybodys, {{"progress", 1}, {"duration", 2}, {"isPaused", false}}));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Dropping playback status for " + everybodys + " from another sender"); },
                        10000))
        << log.Text();
    EXPECT_GT(bar->GetDurationMillis(), 9000);
    EXPECT_TRUE(bar->IsPaused());
    EXPECT_TRUE(shared->IsPaused());
    EXPECT_FLOAT_EQ(mine->GetCaptureVolume(), mineVolume) << "the refused volume";

    // A status of a clip the room does not have leaves no record, however many he names.
    const auto manager = room->GetStreamPlaybackManager();
    ASSERT_TRUE(manager);
    std::vector<std::string> invented;
    for (int i = 0; i < 20; ++i) {
        FileStreamSettings settings;
        invented.push_back(settings.GenerateStreamID(UserId("bob")).ToString(true));
        bobProcess.Send("send " + StatusOf(invented.back(), {{"progress", 7}, {"duration", 100}}));
    }
    // His last message arrived once an action after it did.
    bobProcess.Send("send " + Action(everybodys, "play"));
    ASSERT_TRUE(WaitFor([&] { return !shared->IsPaused(); }, 10000));
    EXPECT_GE(log.CountOf("Dropping playback message for a stream the room does not have"), invented.size());
    for (const auto& id : invented)
        EXPECT_FALSE(manager->StreamDataChannelExists(id)) << id;
}

TEST_F(SharedPlaybackJanusTest, TheHostsBarFollowsTheStatusOfAnotherProcesssClipAndSteersIt)
{
    const std::string clip = MediaClipPath("h264_aac.mp4");
    ASSERT_FALSE(clip.empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string bob = ParticipantId("bob");
    RoomClientProcess bobProcess(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bob);
    ASSERT_EQ(bobProcess.Send("joined"), "ok");

    // Bob publishes the clip from his process; the host's room lists it as his media file.
    const std::string id = bobProcess.Send("publish " + clip + " 1");
    ASSERT_NE(id, "failed");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(id); }, 20000)) << id << "\n" << log.Text();
    const auto item = room->GetStream(id);
    EXPECT_EQ(item->GetStreamType(), StreamType::File);
    EXPECT_EQ(item->GetStreamDirection(), StreamDirection::Incoming);
    PlayBarController* bar = Bar(item);
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->IsPlayBarVisible());

    // The statuses he sends are what the host's bar shows.
    struct Case {
        const char* name;
        json status;
        int64_t position;
        bool paused;
        double volume;
        bool canControl;
    };
    const Case cases[] = {
        {"paused, everybody steers", {{"progress", 4000}, {"duration", 10001}, {"isPaused", true}, {"volume", 0.5}, {"privileges", 1}},
         4000, true, 0.5, true},
        {"playing, only he steers", {{"progress", 6500}, {"duration", 10001}, {"isPaused", false}, {"volume", 1.0}, {"privileges", 0}},
         6500, false, 1.0, false},
        {"everybody again", {{"progress", 7000}, {"duration", 10001}, {"isPaused", false}, {"volume", 0.75}, {"privileges", 1}},
         7000, false, 0.75, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pace pace;
        ASSERT_TRUE(WaitFor([&] {
            if (pace())
                bobProcess.Send("send " + StatusOf(id, c.status));
            return bar->GetPositionMillis() == c.position && bar->IsPaused() == c.paused;
        }, 20000)) << log.Text();
        EXPECT_EQ(bar->GetDurationMillis(), 10001);
        EXPECT_EQ(bar->GetTotalTime().toStdString(), "00:10");
        EXPECT_DOUBLE_EQ(bar->GetCurrentVolume(), c.volume);
        EXPECT_EQ(bar->CanControlPlayback(), c.canControl);
    }

    // The host's bar steers his clip: its commands reach his process, the seek rounded half away
    // from zero (0.5 of 10001 → 5001).
    bar->activeStreamSeek(0.5);
    bar->activeStreamPause();
    ASSERT_TRUE(WaitFor([&] { return std::atoi(bobProcess.Send("containing \"millis\":5001").c_str()) == 1; }, 10000));
    ASSERT_TRUE(WaitFor([&] {
        return std::atoi(bobProcess.Send("containing " + Action(id, "pause")).c_str()) == 1;
    }, 10000));
}

// A participant's texts nested far deeper than any real message (copying or dumping one recursed
// off the stack) are dropped where they arrive, one log line each; his ordinary ones still count.
TEST_F(SharedPlaybackJanusTest, DeepTextsOfAParticipantAreDroppedAndHisNextOnesStillCount)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
    std::string clip;
    const auto shared = PublishClip(PlaybackControlPrivileges::AllParticipants, clip);
    ASSERT_TRUE(shared);
    PlayBarController* bar = Bar(room->GetStream(clip));
    ASSERT_TRUE(bar);
    ASSERT_TRUE(WaitFor([&] { return bar->GetDurationMillis() > 9000; }, 10000));
    const std::string bobStream = ParticipantId("bob");
    RoomClientProcess bob(server->Url(), kRoom, UserId("bob"), "access-token-of-bob", bobStream);
    ASSERT_EQ(bob.Send("joined"), "ok");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bobStream); }, 20000)) << log.Text();
    const auto bobsTile = room->GetStream(bobStream);

    // His pause lands once his data channel is open.
    Pace pace;
    ASSERT_TRUE(WaitFor([&] {
        if (pace())
            bob.Send("send " + Action(clip, "pause"));
        return shared->IsPaused();
    }, 20000)) << log.Text();

    // A drawing's points and a seek's parameters nested `depth` deep.
    const auto deepTexts = [&](int depth) {
        const std::string deep = std::string(depth, '[') + std::string(depth, ']');
        return std::vector<std::string>{
            R"({"message":{"clearAllCanvas":false,"clearCanvas":false,"shapes":[{"data":{"points":)" + deep +
                R"(},"id":"deep","type":"path"}]},"streamId":")" + bobStream + R"(","streamType":"basic",)"
                R"("type":"draw-canvas-broadcast"})",
            R"({"action":"seek","actionParams":)" + deep + R"(,"streamId":")" + clip +
                R"(","type":"shared-file-playback"})",
        };
    };
    const std::string dropped = "Data-channel message from " + bobStream + " dropped: nested deeper than 64 levels";
    size_t drops = 0;
    // The deepest his channel carries (our SCTP stack sends 64 KiB at most)...
    for (const std::string& text : deepTexts(32000)) {
        ASSERT_LT(text.size(), 65536u);
        ASSERT_EQ(bob.Send("send " + text), "ok");
        ++drops;
        ASSERT_TRUE(WaitFor([&] { return log.CountOf(dropped) == drops; }, 10000)) << log.Text().substr(0, 4000);
    }
    // ...and 100000 levels in 200 KB, as the channel of a peer whose stack sends more hands them over
    // (a copy of one recursed off the stack).
    const auto incoming = VideoRoom::Instance()->GetIncomingStreamManager();
    for (const std::string& text : deepTexts(100000)) {
        incoming->OnDataChannelMessage(DataChannelMessage(bobStream, text));
        ++drops;
        ASSERT_TRUE(WaitFor([&] { return log.CountOf(dropped) == drops; }, 10000)) << log.Text().substr(0, 4000);
    }
    EXPECT_TRUE(bobsTile->GetParticipantDrawings(bobStream).empty());

    bob.Send("send " + Action(clip, "play"));
    ASSERT_TRUE(WaitFor([&] { return !shared->IsPaused(); }, 10000)) << log.Text().substr(0, 4000);
    DrawingsLine line;
    line.SetId("bob-line");
    line.SetStartingPoint(0, 480);
    line.SetEndPoint(1280, 480);
    const std::string drawing =
        json{{"type", "draw-canvas-broadcast"}, {"streamId", bobStream}, {"streamType", "basic"},
             {"message", {{"clearCanvas", false}, {"clearAllCanvas", false}, {"shapes", json::array({line.ToJSON()})}}}}
            .dump();
    bob.Send("send " + drawing);
    EXPECT_TRUE(WaitFor([&] { return !bobsTile->GetParticipantDrawings(bobStream).empty(); }, 10000));
    EXPECT_EQ(log.CountOf(dropped), drops);
}

} // namespace PlayBarJanusTesting
} // namespace Halvoren::Test
