// The live room with four participants, end to end: the host's live room on its own screen (the main
// window on lavapipe under Xvfb) and three others in processes of their own, all on Janus in the
// test's network namespace. Each of the three speaks into a microphone of its own (a null sink's
// monitor), so a tone played into one sink is that one participant talking. The strip follows the
// room's viewer order; the stage follows whoever plays a tone; a screen share takes the stage in the
// auto-adjusted layout and keeps it while someone else talks; a tile scrolled out of the strip stops
// receiving its video (over Janus) only after the delay, and gets it again when scrolled back.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "gui/modules/LiveRoom/RoomClientProcess.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "room/VideoRoom.h"
#include "support/PulseAudioTestServer.h"
#include "support/gui/WindowImage.h"
#include "windows/StreamWindow/StreamWindow.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

// Pixels of two reads of one area that differ by more than the renderer's dithering in any channel.
int ChangedPixels(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            changed += std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                       std::abs(qBlue(p) - qBlue(q)) > 24;
        }
    return changed;
}

// A participant's own microphone: what plays into its sink is what it says.
class OwnMicrophone {
public:
    explicit OwnMicrophone(const std::string& name)
        : name_(name), sink_(Sink(), 2),
          module_(std::atoi(PulseAudio::Pactl("load-module module-remap-source master=" + Sink()
                                              + ".monitor source_name=mic_" + name
                                              + " source_properties=device.description=" + Description(name))
                                .c_str()))
    {
    }
    ~OwnMicrophone()
    {
        if (module_ > 0)
            PulseAudio::UnloadModule(module_);
    }
    static std::string Description(const std::string& name) { return "Mic_" + name; }
    bool Loaded() const { return module_ > 0; }
    std::string Sink() const { return "talk_" + name_; }

private:
    std::string name_;
    PulseAudio::ScopedSink sink_;
    int module_;
};

// A steady tone into one sink while it lives.
class Tone {
public:
    explicit Tone(const std::string& sink)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("gst-launch-1.0"),
                      {QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("is-live=true"),
                       QStringLiteral("freq=440"), QStringLiteral("volume=0.5"), QStringLiteral("!"),
                       QStringLiteral("pulsesink"), QStringLiteral("device=") + QString::fromStdString(sink)});
    }
    ~Tone()
    {
        process.kill();
        process.waitForFinished();
    }
    bool Playing() { return process.waitForStarted() && process.state() == QProcess::Running; }

private:
    QProcess process;
};

class LiveRoomFourParticipantsTest : public DrawnServiceRoomSuite<LiveRoomFourParticipantsTest> {
protected:
    // Who the core hears loudest now, or "".
    static std::string Heard()
    {
        std::string speaker;
        return VideoRoom::Instance()->GetActiveSpeaker(speaker, {}) ? speaker : std::string();
    }
    static std::vector<std::string> TileOrder(ThumbnailsController& thumbnails)
    {
        std::vector<std::string> ids;
        for (auto* tile : thumbnails.GetTiles())
            ids.push_back(tile->GetStream()->GetKey());
        return ids;
    }
    std::vector<std::string> ViewerOrder()
    {
        std::vector<std::string> ids;
        for (const auto& entry : room->GetStreamsOrderingHandler()->GetOrderedStreams())
            ids.push_back(entry.streamId);
        return ids;
    }
    static std::string Describe(const std::vector<std::string>& ids)
    {
        std::string text;
        for (const auto& id : ids)
            text += " " + id;
        return text;
    }
};

TEST_F(LiveRoomFourParticipantsTest, TheStageFollowsTheTalkerAShareHoldsItAndTilesOutOfViewStopReceiving)
{
    const std::vector<std::string> names = {"alice", "bob", "carol"};
    std::vector<std::unique_ptr<OwnMicrophone>> microphones;
    for (const auto& name : names) {
        microphones.push_back(std::make_unique<OwnMicrophone>(name));
        ASSERT_TRUE(microphones.back()->Loaded()) << name << ": " << PulseAudio::Pactl("list short sources");
    }
    // The host publishes its camera but no microphone: the talkers are the three others.
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    room->SetRoomVideoDisabled(false);

    std::vector<std::unique_ptr<RoomClientProcess>> others;
    for (const auto& name : names) {
        others.push_back(std::make_unique<RoomClientProcess>(server->Url(), kRoom, UserId(name), "access-token-of-" + name,
                                                             ParticipantId(name), OwnMicrophone::Description(name)));
    }
    for (size_t i = 0; i < others.size(); ++i)
        ASSERT_EQ(others[i]->Send("joined"), "ok") << names[i];
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob"), carol = ParticipantId("carol");
    for (const auto& id : {alice, bob, carol})
        ASSERT_TRUE(WaitFor([&] { return room->HasStream(id) && room->GetStream(id)->IsSourceReceivingFrames(); }, 30000))
            << id << log.Text();

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    room->CreateLiveRoomView(window);
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    ThumbnailsController* thumbnails = screen->GetThumbnailsController();
    ActiveSpeakerWrapperController* stage = screen->GetActiveSpeakerWrapper();
    ASSERT_TRUE(thumbnails && stage);
    auto* layout = room->GetStageLayout();
    layout->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);

    // The strip in the room's viewer order: the own camera first, the others after it.
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 4 && TileOrder(*thumbnails) == ViewerOrder(); }, 20000))
        << Describe(TileOrder(*thumbnails)) << " /" << Describe(ViewerOrder());
    EXPECT_EQ(TileOrder(*thumbnails).front(), room->GetLocalParticipantStream()->GetKey());
    const auto tiles = thumbnails->GetTiles();
    for (size_t i = 1; i < tiles.size(); ++i)
        EXPECT_GT(tiles[i]->x(), tiles[i - 1]->x()) << "tile " << i << " lies right of the one before it";

    // The stage follows whoever talks: bob, then alice.
    {
        Tone tone(microphones[1]->Sink());
        ASSERT_TRUE(tone.Playing());
        ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == thumbnails->GetStreamController(bob); }, 30000))
            << "heard: " << Heard() << log.Text();
        // Framed as the speaker too (a tone's first moments may leave a round without sound).
        EXPECT_TRUE(WaitFor([&] { return layout->GetActiveSpeakerID() == bob; }, 10000)) << layout->GetActiveSpeakerID();
    }
    {
        Tone tone(microphones[0]->Sink());
        ASSERT_TRUE(tone.Playing());
        ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == thumbnails->GetStreamController(alice); }, 30000))
            << "heard: " << Heard() << log.Text();
    }
    EXPECT_EQ(thumbnails->GetStreamController(alice)->GetAdditionalRenderTarget().item, stage);

    // The first of the others chosen for the stage, as a click on its tile does (who joined first,
    // and so where each tile sits, differs from run to run).
    const std::string staged = TileOrder(*thumbnails)[1];
    room->LockStreamToActiveSpeaker(staged, false);
    ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == thumbnails->GetStreamController(staged); }));

    // In a narrow window the strip's last tile lies past its edge. Scrolled to, it receives; scrolled
    // away from, it keeps its video for the delay, then Janus stops sending it; back, it comes again.
    const QSize wide = window->size();
    window->resize(620, wide.height());
    auto* flickable = screen->findChild<QQuickItem*>(QStringLiteral("thumbnailsFlickable"));
    ASSERT_NE(flickable, nullptr);
    const auto contentX = [&](bool end) {
        return end ? flickable->property("contentWidth").toReal() - flickable->width() : 0.0;
    };
    ASSERT_TRUE(WaitFor([&] { return contentX(true) > 0 && !thumbnails->GetTiles().back()->IsVideoVisible(); }))
        << flickable->property("contentWidth").toReal() << " in " << flickable->width();
    StreamController* last = thumbnails->GetTiles().back();
    const auto lastItem = last->GetStream();
    ASSERT_NE(lastItem->GetKey(), staged);
    flickable->setProperty("contentX", contentX(true));
    ASSERT_TRUE(WaitFor([&] { return last->IsVideoVisible() && lastItem->GetConfiguredVideoComponent().value_or(false); }));
    ASSERT_TRUE(WaitFor([&] { return lastItem->IsSourceReceivingFrames(); }, 20000)) << "no frames in view";
    // Timed from before the scroll: the delay starts once the tile leaves the view, later.
    QElapsedTimer scrolled;
    scrolled.start();
    flickable->setProperty("contentX", contentX(false));
    ASSERT_TRUE(WaitFor([&] { return !last->IsVideoVisible(); }));
    EXPECT_TRUE(lastItem->GetConfiguredVideoComponent().value_or(true)) << "unsubscribed at once";
    ASSERT_TRUE(WaitFor([&] { return !lastItem->GetConfiguredVideoComponent().value_or(true); }, 10000));
    EXPECT_GE(scrolled.elapsed(), 2300) << "unsubscribed before the delay ran out";
    EXPECT_TRUE(WaitFor([&] { return !lastItem->IsSourceReceivingFrames(); }, 10000)) << "frames still coming";
    EXPECT_TRUE(room->GetStream(staged)->IsSourceReceivingFrames()) << "the staged stream kept";
    flickable->setProperty("contentX", contentX(true));
    EXPECT_TRUE(WaitFor([&] { return last->IsVideoVisible() && lastItem->GetConfiguredVideoComponent().value_or(false); }));
    EXPECT_TRUE(WaitFor([&] { return lastItem->IsSourceReceivingFrames(); }, 20000)) << "frames did not come back";
    window->resize(wide);

    // Auto-adjusted: carol's screen share takes the strip's content place and the stage, and keeps
    // the stage while bob talks.
    layout->SetMainViewerLayout(MainViewerLayout::AutoAdjusted);
    ASSERT_EQ(others[2]->Send("share screen"), "ok");
    std::string share;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const auto& item : room->GetStreams())
                if (item->IsContentStream() && item->IsSourceReceivingFrames())
                    share = item->GetKey();
            return !share.empty();
        },
        30000))
        << log.Text();
    EXPECT_EQ(room->GetStream(share)->GetStreamType(), StreamType::Screenshare);
    ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == thumbnails->GetStreamController(share); }, 20000));
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 5 && TileOrder(*thumbnails) == ViewerOrder(); }, 20000))
        << Describe(TileOrder(*thumbnails)) << " /" << Describe(ViewerOrder());
    EXPECT_EQ(TileOrder(*thumbnails)[1], share) << "content before the participants";
    {
        Tone tone(microphones[1]->Sink());
        ASSERT_TRUE(tone.Playing());
        ASSERT_TRUE(WaitFor([&] { return Heard() == bob; }, 30000)) << log.Text();
        // Two evaluations of the stage with bob heard loudest.
        QSignalSpy evaluations(layout, &MainViewerLayoutController::PrimaryStreamChanged);
        ASSERT_TRUE(WaitFor([&] { return evaluations.count() >= 2; }, 10000));
        EXPECT_EQ(layout->GetPrimaryStreamID(), share);
        EXPECT_EQ(stage->GetStreamController(), thumbnails->GetStreamController(share));
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        EXPECT_TRUE(WaitFor([&] {
            return ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()))
                .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomFourParticipants.png"));
        })) << "no picture of the window";
    }

    // Popped out, the share's frames go on over Janus into a window of its own, where its picture
    // moves; popped out again, a new window takes the place of the first; closed, it is back.
    const std::shared_ptr<StreamItem> shared = room->GetStream(share);
    const auto moves = [](StreamWindow& out) {
        StreamController* view = out.GetStreamController();
        if (!view)
            return false;
        const QRect area = view->mapRectToScene(QRectF(0, 0, view->width(), view->height())).toRect();
        const QImage before = ReadWindowImage(out.winId(), area);
        return WaitFor(
            [&] {
                const QImage after = ReadWindowImage(out.winId(), area);
                return !before.isNull() && after.size() == before.size() && ChangedPixels(before, after) > 200;
            },
            5000);
    };
    shared->SetPoppedOut(true);
    std::shared_ptr<StreamWindow> out;
    ASSERT_TRUE(WaitFor([&] { return (out = room->GetStreamWindow(share)) && out->IsQmlReady() && out->isExposed(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return moves(*out); }, 20000)) << "no moving picture in the pop-out";
    ReadWindowImage(out->winId(), QRect(QPoint(0, 0), out->size()))
        .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomFourParticipantsPopOut.png"));
    const std::weak_ptr<StreamWindow> first = out;
    out.reset();
    Q_EMIT shared->IsPoppedOutChanged();
    ASSERT_TRUE(WaitFor([&] { return first.expired() && (out = room->GetStreamWindow(share)) && out->isExposed(); }, 20000));
    EXPECT_TRUE(WaitFor([&] { return moves(*out); }, 20000)) << "no moving picture in the second pop-out";
    out->close();
    out.reset();
    EXPECT_FALSE(shared->IsPoppedOut());
    EXPECT_TRUE(WaitFor([&] { return room->GetStreamWindow(share) == nullptr; }));
    EXPECT_TRUE(WaitFor([&] { return shared->IsSourceReceivingFrames(); }, 10000)) << "the share's frames stopped";

    window->close();
    window.reset();
}

} // namespace
} // namespace Halvoren::Test
