// The play bar in the real room window on lavapipe under Xvfb, in a room of the service on Janus in the
// test's network namespace: the host's own FFmpeg clip gets a grid tile whose bar, under the pointer,
// shows the clip's times and is drawn — read back from the X server and saved as a picture — and whose
// seek line, hovered, shows the capture's preview picture on screen; the bar's other faces (a recording's
// time alone included), the stage's and the stream-only strip's bars, a remote application's control and
// another participant's control request, each read back from the window.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "backend/Sidecar.h"
#include "core/capture/file/MediaClips.h"
#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Stream/StreamController.h"
#include "modules/StreamModals/File/FileStreamModalController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/XWindowClient.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "video/VideoFrameBuffer.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
// Named: the test programs compile several test files as one unit.
namespace PlayBarRoomWindowTesting {

class PlayBarRoomWindowTest : public DrawnServiceRoomSuite<PlayBarRoomWindowTest> {
protected:
    static QPoint Centre(QQuickItem* item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint(); }
    static QRect Area(QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    }
    static void Save(const QImage& image, const char* name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + QString::fromUtf8(name) + QStringLiteral(".png"));
    }
    // Light pixels of an area of the picture: drawn controls on the dark bars (dimmed ones are lighter
    // than a threshold of 100).
    static int LightPixels(const QImage& picture, const QRect& area, int threshold = 170)
    {
        const QImage part = picture.copy(area);
        int light = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                light += qGray(part.pixel(x, y)) > threshold;
        return light;
    }
    // The part of an area in a colour (within a step or two): a bar's own face, say.
    static double ShareIn(const QImage& picture, const QRect& area, QColor colour)
    {
        const QImage part = picture.copy(area);
        int same = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb p = part.pixel(x, y);
                same += std::abs(qRed(p) - colour.red()) <= 3 && std::abs(qGreen(p) - colour.green()) <= 3
                    && std::abs(qBlue(p) - colour.blue()) <= 3;
            }
        }
        return part.isNull() ? 0.0 : double(same) / (part.width() * part.height());
    }
    // A shown item of that name under an item (popups keep theirs under their own content items).
    static QQuickItem* FindShown(QQuickItem* under, const QString& name)
    {
        for (QQuickItem* child : under->childItems()) {
            if (child->isVisible() && child->objectName() == name)
                return child;
            if (QQuickItem* deeper = FindShown(child, name))
                return deeper;
        }
        return nullptr;
    }
    // A modal's button, where it is on screen.
    static QQuickItem* ModalButton(QObject* modal, const char* name)
    {
        auto* content = modal->property("contentItem").value<QQuickItem*>();
        return content ? FindShown(content->parentItem() ? content->parentItem() : content, QString::fromUtf8(name)) : nullptr;
    }
    // The part of an area drawn light: a light menu over the dark room, say.
    static double LightShare(const QImage& picture, const QRect& area)
    {
        return area.isEmpty() ? 0.0 : double(LightPixels(picture, area)) / (area.width() * area.height());
    }
    // A bar's face, in its own colour as wide and high as its item, with its light (or dimmed) icons:
    // not the picture beneath it, nor the face it had before. (The window shows a QML change some frames
    // after the model has it.)
    static bool FaceShown(const QImage& picture, QQuickItem* bar)
    {
        const QRect area = Area(bar);
        const QColor face = bar->property("color").value<QColor>();
        const int middle = area.top() + area.height() / 2;
        return !picture.isNull() && LightPixels(picture, area, 100) > 20 && ShareIn(picture, area, face) > 0.6
            && ShareIn(picture, QRect(area.left() + 2, middle - 4, 2, 8), face) == 1.0
            && ShareIn(picture, QRect(area.right() - 3, middle - 4, 2, 8), face) == 1.0
            && ShareIn(picture, QRect(area.center().x() - 4, area.top() - 4, 8, 2), face) == 0.0
            && ShareIn(picture, QRect(area.center().x() - 4, area.bottom() + 3, 8, 2), face) == 0.0;
    }
    // Rests the pointer on the seek line's middle until the clip's capture has a preview for it (a
    // place asked while the capture still makes its previews is asked again), and expects that
    // preview on the screen above the line, in its box.
    void ExpectPreviewOnScreen(MainWindow& window, PlayBarController& bar, const std::string& clip, QImage& picture)
    {
        auto* scrubber = qobject_cast<QQuickItem*>(&bar)->findChild<QQuickItem*>(QStringLiteral("scrubberPointer"));
        ASSERT_NE(scrubber, nullptr);
        ASSERT_TRUE(WaitFor([&] { return scrubber->isVisible(); }, 5000));
        const QPoint middle = Centre(scrubber);
        QTest::mouseMove(&window, middle + QPoint(1, 0));
        QTest::mouseMove(&window, middle);
        // The bar's own answer, and the capture's for the same place (the bar may still hold a clip's
        // before this one).
        std::shared_ptr<VideoFrameBuffer> expected;
        bool loading = true;
        ASSERT_TRUE(WaitFor([&] {
            if (!bar.HasPreview() || bar.IsPreviewLoading())
                return false;
            room->GetStreamPlaybackManager()->GetStreamPreview(
                clip, std::llround(bar.GetPreviewProgress() * double(bar.GetDurationMillis())), expected, loading);
            return expected && !loading;
        }, 30000)) << "progress " << bar.GetPreviewProgress() << " loading " << bar.IsPreviewLoading();
        EXPECT_NEAR(bar.GetPreviewProgress(), 0.5, 0.05);

        // What reaches the screen above the seek line is the capture's preview picture for that place,
        // in its box: not the clip playing behind it, nor the box that waits for a picture. The window
        // shows the box some frames after the bar has it, so pictures are read until one has the box's
        // light rim and, inside it, the preview.
        const auto* luma = dynamic_cast<const YUV8FrameBuffer*>(expected.get());
        ASSERT_TRUE(luma);
        auto* preview = qobject_cast<QQuickItem*>(bar.GetPreviewController());
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(WaitFor([&] { return preview->isVisible() && int(preview->width()) == luma->width; }, 5000));
        const bool limited = expected->colorCharacteristics.videoRange != VideoRange::Full;
        double difference = 0;
        int rim = 0;
        const auto previewOnScreen = [&] {
            picture = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
            const QRect area = Area(preview);
            double sum = 0;
            for (int y = 0; y < luma->height; ++y) {
                for (int x = 0; x < luma->width; ++x) {
                    const QRgb shown = picture.pixel(area.x() + x, area.y() + y);
                    const double screen = 0.2126 * qRed(shown) + 0.7152 * qGreen(shown) + 0.0722 * qBlue(shown);
                    const double source = luma->GetDataY()[y * luma->GetStrideY() + x];
                    sum += std::abs(screen - (limited ? (source - 16) * 255.0 / 219.0 : source));
                }
            }
            difference = sum / (luma->width * luma->height);
            // The rim: half-white over whatever is beneath, so no colour channel stays dark.
            int light = 0;
            int all = 0;
            const QRect outer = area.adjusted(-2, -2, 2, 2);
            for (int y = outer.top(); y <= outer.bottom(); ++y) {
                for (int x = outer.left(); x <= outer.right(); ++x) {
                    if (area.contains(x, y))
                        continue;
                    const QRgb shown = picture.pixel(x, y);
                    light += std::min({qRed(shown), qGreen(shown), qBlue(shown)}) >= 110;
                    ++all;
                }
            }
            rim = 100 * light / all;
            return rim >= 90 && difference < 12;
        };
        ASSERT_TRUE(WaitFor(previewOnScreen, 10000)) << "rim light " << rim << "%, mean luma difference " << difference;
    }
    // The host picks the clip in the media-file modal, which probes it, and STARTs it: what the modal
    // chose for it, as a person leaves it. Its ID.
    std::string PublishThroughTheModal(const char* name)
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
        room->GetRoomDialogs()->ShowFileStreamModal(StreamType::File, false, {}, {});
        QPointer<FileStreamModalController> modal = room->GetRoomDialogs()->GetFileStreamModal();
        EXPECT_TRUE(modal);
        if (!modal)
            return {};
        modal->SetFileLocation(QString::fromStdString(MediaClipPath(name)));
        modal->readVideoFileMetadata(true);
        EXPECT_TRUE(WaitFor([&] { return modal->GetProbesInFlight() == 0; }, 20000));
        modal->execute();
        const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
        std::string clip;
        EXPECT_TRUE(WaitFor([&] {
            const auto streams = outgoing->GetStreamsWithTypes({StreamType::File});
            clip = streams.empty() ? std::string() : streams.front()->streamId;
            return !clip.empty() && room->GetStream(clip) != nullptr;
        }, 20000)) << log.Text();
        room->GetRoomDialogs()->CloseFileStreamModal();
        // The room's own name of it.
        return room->GetStream(clip) ? room->GetStream(clip)->GetKey() : clip;
    }
    // The host shares the X server's screen, captured for real (the capture factory unset); its ID.
    std::string ShareTheScreen()
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
        ScreenshareSettings share;
        share.params.sourceType = 0;
        share.params.video.sourceID = 0;
        share.params.video.resolution = k480p;
        share.params.video.frameRate = 5;
        const std::string id = share.GenerateStreamID(UserId("host")).ToString(true);
        EXPECT_TRUE(VideoRoom::Instance()->StartOutgoingStream(share, id));
        EXPECT_TRUE(WaitFor([&] { return room->GetStream(id) != nullptr; }, 20000)) << log.Text();
        return id;
    }
    // The room window at 1280×720 with the stage layout, one stream locked on the stage, once the cover
    // the screen fades in under has gone (a failure is fatal).
    void ShowOnTheStage(const std::string& stream, std::shared_ptr<MainWindow>& window, LiveRoomViewController*& screen,
                        ActiveSpeakerWrapperController*& stage)
    {
        room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
        window = MainWindow::Create(0ULL);
        QCursor::setPos(QPoint(5, 5));
        window->resize(1280, 720);
        window->show();
        ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
        // Made by the room, which takes the window full screen with the stage's bar.
        room->CreateLiveRoomView(window);
        screen = room->GetLiveRoomView();
        ASSERT_NE(screen, nullptr);
        stage = screen->GetActiveSpeakerWrapper();
        ASSERT_NE(stage, nullptr);
        room->LockStreamToActiveSpeaker(stream, false);
        ASSERT_TRUE(WaitFor([&] { return Staged(*stage) == stream; }, 20000)) << Staged(*stage);
        auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
        ASSERT_TRUE(!cover || WaitFor([&] { return cover->opacity() == 0.0; }, 10000));
    }
    static std::string Staged(ActiveSpeakerWrapperController& stage)
    {
        return stage.GetStreamController() ? stage.GetStreamController()->GetStreamIdAsQString().toStdString()
                                           : std::string();
    }
    // A person's hand at the X server: the pointer over a window's place and its left button.
    struct Hand {
        explicit Hand(MainWindow& window)
        {
            const auto place = x.PlaceOnScreen(xcb_window_t(window.winId()));
            origin = QPoint(place.x, place.y);
        }
        void PointAt(QPoint at) { x.MovePointerTo(origin.x() + at.x(), origin.y() + at.y()); }
        void Press()
        {
            x.PressLeftButton();
            QTest::qWait(90);
            x.ReleaseLeftButton();
        }
        void Click(QPoint at)
        {
            PointAt(at);
            QTest::qWait(300);
            Press();
        }
        XWindowClient x;
        QPoint origin;
    };
    // The host publishes the 10 s clip as the media-file modal does (8-bit 4:2:0 pictures); its ID.
    std::string PublishClip()
    {
        VideoRoom::Instance()->GetOutgoingStreamManager()->SetCaptureFactory({});
        FileStreamSettings settings;
        settings.parameters.location = FileLocation{MediaClipPath("h264_aac.mp4"), {}};
        settings.parameters.displayName = "clip";
        settings.parameters.video.pixelFormat = kStreamPixelFormat8Bit420;
        settings.parameters.playbackControlPrivileges = PlaybackControlPrivileges::AllParticipants;
        const std::string clip = settings.GenerateStreamID(UserId("host")).ToString(true);
        EXPECT_TRUE(VideoRoom::Instance()->StartOutgoingStream(settings, clip));
        EXPECT_TRUE(WaitFor([&] { return room->GetStream(clip) != nullptr; }, 20000)) << log.Text();
        return clip;
    }
};

TEST_F(PlayBarRoomWindowTest, AClipsGridTileShowsItsBarUnderThePointerAndPreviewsItsSeekLine)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string clip = PublishClip();
    ASSERT_NE(room->GetStream(clip), nullptr);

    // The grid: its tiles lay their bars over their pictures.
    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::Grid);
    auto window = MainWindow::Create(0ULL);
    // The pointer starts away from every control: nothing is hovered while the window maps.
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);

    // The clip's tile: the pointer over it shows its bar with the clip's times.
    const auto describe = [&] {
        std::string text;
        for (auto* each : screen->findChildren<PlayBarController*>()) {
            const auto* item = qobject_cast<QQuickItem*>(each);
            text += std::string(" [") + (each->GetActiveStream() ? each->GetActiveStream()->GetKey() : "none") + " visible "
                + std::to_string(item && item->isVisible()) + " width " + std::to_string(item ? item->width() : -1)
                + " duration " + std::to_string(each->GetDurationMillis()) + "]";
        }
        return text;
    };
    PlayBarController* bar = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (auto* each : screen->findChildren<PlayBarController*>()) {
            auto* item = qobject_cast<QQuickItem*>(each);
            if (!item || !each->GetActiveStream() || each->GetActiveStream()->GetKey() != clip || each->GetDurationMillis() < 9000)
                continue;
            // Over the place where the tile lays its bar.
            QTest::mouseMove(window.get(), Centre(item) + QPoint(1, 0));
            QTest::mouseMove(window.get(), Centre(item));
            if (WaitFor([&] { return item->isVisible() && item->opacity() == 1.0; }, 2000)) {
                bar = each;
                return true;
            }
        }
        return false;
    }, 20000)) << clip << describe();
    EXPECT_EQ(bar->GetTotalTime().toStdString(), "00:10");
    auto* scrubber = qobject_cast<QQuickItem*>(bar)->findChild<QQuickItem*>(QStringLiteral("scrubberPointer"));
    ASSERT_NE(scrubber, nullptr);
    // The controls come with the bar's first look at the clip's playback.
    ASSERT_TRUE(WaitFor([&] { return scrubber->isVisible(); }, 5000));
    QImage picture;
    ASSERT_TRUE(WaitFor([&] {
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        return LightPixels(picture, Area(qobject_cast<QQuickItem*>(bar))) > 40;
    }, 15000)) << "the bar is drawn";
    Save(picture, "playbar-in-the-room");

    // The seek line, hovered about its middle: the clip's capture has a preview for it, on screen.
    ASSERT_NO_FATAL_FAILURE(ExpectPreviewOnScreen(*window, *bar, clip, picture));
    Save(picture, "playbar-in-the-room-preview");

    // A quick hand through the X server: off the line onto the tile, then in one move onto the line's
    // last quarter, where it rests. Its one motion is the line's hover entry: the time and preview are
    // of that place, not of the one the pointer left the line at.
    XWindowClient x;
    const auto place = x.PlaceOnScreen(xcb_window_t(window->winId()));
    const QPoint origin(place.x, place.y);
    PersonAtTheScreen person;
    person.MoveTo(origin + Centre(qobject_cast<QQuickItem*>(bar)) - QPoint(0, 80));
    ASSERT_TRUE(WaitFor([&] { return !scrubber->property("containsMouse").toBool(); }, 3000));
    Pace quick;
    quick.glideMs = 0;
    PersonAtTheScreen hand(quick);
    const QPoint lastQuarter = scrubber->mapToScene(QPointF(scrubber->width() * 0.75, scrubber->height() / 2)).toPoint();
    hand.MoveTo(origin + lastQuarter);
    auto* hoverTime = qobject_cast<QQuickItem*>(bar)->findChild<QQuickItem*>(QStringLiteral("scrubberHoverTime"));
    ASSERT_NE(hoverTime, nullptr);
    EXPECT_TRUE(WaitFor([&] { return scrubber->property("containsMouse").toBool() && hoverTime->isVisible(); }, 3000));
    QTest::qWait(300);
    EXPECT_NEAR(bar->GetPreviewProgress(), 0.75, 0.03);
    EXPECT_EQ(hoverTime->property("text").toString().toStdString(), bar->getTimeForProgress(0.75).toStdString());

    QCursor::setPos(QPoint(5, 5));
    // The screen before its window, as the application leaves a room.
    delete screen;
    window->close();
    window.reset();
}

TEST_F(PlayBarRoomWindowTest, AStreamOnlyRoomsStripShowsTheStagedClipUntilItStops)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string clip = PublishClip();
    ASSERT_NE(room->GetStream(clip), nullptr);
    room->SetRoomMode(RoomMode::StreamOnly);
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->objectName(), QStringLiteral("streamOnlyView"));
    auto* strip = screen->findChild<PlayBarController*>(QStringLiteral("streamOnlyPlayBar"));
    auto* buttonBar = screen->findChild<QQuickItem*>(QStringLiteral("buttonBar"));
    ActiveSpeakerWrapperController* stage = screen->GetActiveSpeakerWrapper();
    ASSERT_TRUE(strip && buttonBar && stage);

    // The clip on the stage: the strip shows it, with its times.
    room->LockStreamToActiveSpeaker(clip, false);
    ASSERT_TRUE(WaitFor([&] {
        return strip->GetActiveStream() && strip->GetActiveStream()->GetKey() == clip && strip->GetDurationMillis() >= 9000;
    }, 20000)) << "stage " << (stage->GetStreamController() ? stage->GetStreamController()->GetStreamIdAsQString().toStdString() : "none");
    EXPECT_TRUE(strip->IsPlayBarVisible());
    EXPECT_EQ(strip->GetTotalTime().toStdString(), "00:10");
    // The name the clip was published under, once the room has it.
    EXPECT_TRUE(WaitFor([&] { return strip->GetStreamName() == QStringLiteral("clip"); }, 5000))
        << strip->GetStreamName().toStdString();

    // Past the black cover the screen fades in under.
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0; }, 10000));

    // The pointer over the stage brings the button bar with the strip on it, drawn in the window.
    auto* stripItem = qobject_cast<QQuickItem*>(strip);
    const QPoint onStage = Centre(stage);
    int step = 0;
    QImage picture;
    ASSERT_TRUE(WaitFor([&] {
        QTest::mouseMove(window.get(), onStage + QPoint(++step % 2, 0));
        if (buttonBar->property("isHidden").toBool() || !stripItem->isVisible())
            return false;
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        return !picture.isNull() && LightPixels(picture, Area(stripItem)) > 60;
    }, 20000)) << "the strip is drawn";
    Save(picture, "playbar-stream-only-strip");

    // The clip stops: the strip lets go of it and of the button bar.
    QSignalSpy removed(strip, &PlayBarController::streamRemoved);
    VideoRoom::Instance()->StopOutgoingStream(clip);
    ASSERT_TRUE(WaitFor([&] { return !strip->GetActiveStream(); }, 20000));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_FALSE(strip->IsPlayBarVisible());
    QCursor::setPos(QPoint(5, 5));
    delete screen;
    room->SetRoomMode(RoomMode::Conference);
    window->close();
    window.reset();
}

TEST_F(PlayBarRoomWindowTest, TheBarsOtherFacesShowInTheRoomWindow)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string clip = PublishClip();
    // The host's screen: its tile's bar has no playback to drive.
    const std::string screenShare = ShareTheScreen();
    ASSERT_NE(room->GetStream(screenShare), nullptr);

    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::Grid);
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    auto* thumbnails = screen->GetThumbnailsController();
    ASSERT_NE(thumbnails, nullptr);

    // The bar of a stream's tile under the pointer, once it has the face asked for and is drawn.
    QImage picture;
    std::string seen;
    const auto showBar = [&](const std::string& stream, int type, QSize size) -> QQuickItem* {
        QQuickItem* shown = nullptr;
        int step = 0;
        const bool ready = WaitFor([&] {
            StreamController* tile = thumbnails->GetStreamController(stream);
            auto* bar = tile ? tile->findChild<QQuickItem*>(QStringLiteral("playBarController")) : nullptr;
            seen = tile ? (bar ? "" : "no bar") : "no tile";
            if (!bar)
                return false;
            seen = "visible " + std::to_string(bar->isVisible()) + " opacity " + std::to_string(bar->opacity()) + " type "
                + std::to_string(bar->property("type").toInt()) + " size " + std::to_string(bar->width()) + "x"
                + std::to_string(bar->height()) + " tile " + std::to_string(tile->width());
            QTest::mouseMove(window.get(), Centre(tile) + QPoint(++step % 2, 0));
            if (!bar->isVisible() || bar->opacity() != 1.0 || bar->property("type").toInt() != type
                || bar->size().toSize() != size)
                return false;
            picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            shown = bar;
            return FaceShown(picture, bar);
        }, 30000);
        if (!ready && !picture.isNull())
            Save(picture, "playbar-room-face-missing");
        return ready ? shown : nullptr;
    };
    struct Face {
        const char* shot;
        const std::string& stream;
        int type; // PlayBar.Type: Regular, NoScrubber, NoVolume, Small, Compact
        QSize size;
    };
    // Three tiles side by side and below: each narrower than 500, so small.
    for (const Face& face : {Face{"playbar-room-no-scrubber", screenShare, 1, {356, 50}},
                             Face{"playbar-room-small", clip, 3, {182, 40}}}) {
        SCOPED_TRACE(face.shot);
        QQuickItem* bar = showBar(face.stream, face.type, face.size);
        ASSERT_NE(bar, nullptr) << seen;
        Save(picture, face.shot);
        if (face.type != 3)
            continue;
        // The small bar's mute button opens its volume row.
        auto* mute = bar->findChild<QQuickItem*>(QStringLiteral("muteButton"));
        auto* row = bar->findChild<QQuickItem*>(QStringLiteral("smallVolumeItem"));
        ASSERT_TRUE(mute && row && mute->isVisible());
        const QRect faceArea = Area(bar);
        const QImage faceShown = picture.copy(faceArea);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, Centre(mute));
        ASSERT_TRUE(WaitFor([&] {
            if (!row->isVisible() || bar->property("mode").toInt() != 1)
                return false;
            picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            // The face's place no longer shows the face.
            return LightPixels(picture, Area(row)) > 20 && picture.copy(faceArea) != faceShown;
        }, 10000));
        Save(picture, "playbar-room-volume-row");
        auto* back = bar->findChild<QQuickItem*>(QStringLiteral("smallVolumeBackButton"));
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, Centre(back));
        ASSERT_TRUE(WaitFor([&] { return !row->isVisible(); }, 5000));
    }

    // A stroke drawn over the clip's tile brings its drawing tools, and the small bar makes room for
    // them: play/pause and full screen alone (two tiles once the screen's share goes).
    VideoRoom::Instance()->StopOutgoingStream(screenShare);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetStreamController(screenShare) == nullptr; }, 20000));
    ASSERT_NE(screen->GetDrawSidePanel(), nullptr);
    screen->GetDrawSidePanel()->SetIsOpened(true);
    thumbnails->SetDrawMode(true);
    StreamController* clipTile = thumbnails->GetStreamController(clip);
    ASSERT_NE(clipTile, nullptr);
    auto* canvas = clipTile->findChild<QObject*>(QStringLiteral("drawingsCanvasController"));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(WaitFor([&] { return clipTile->property("enableDrawing").toBool(); }, 10000));
    const QPoint from = Centre(clipTile) - QPoint(60, 40);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(window.get(), from + QPoint(i * 10, i * 4));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(120, 48));
    ASSERT_TRUE(WaitFor([&] { return canvas->property("canUndo").toBool(); }, 5000)) << "a stroke was drawn";
    // With the draw panel beside them the tiles are narrower than 500: small.
    ASSERT_NE(showBar(clip, 4, {77, 40}), nullptr) << seen;
    Save(picture, "playbar-room-compact");
    // The window grows until the tiles beside the panel are 500 wide or more: the bar beside the
    // drawing tools is the seek line alone, with its times and full screen.
    window->resize(1400, 720);
    ASSERT_TRUE(WaitFor([&] { return clipTile->width() >= 500; }, 10000)) << clipTile->width();
    QQuickItem* wide = showBar(clip, 2, {356, 34});
    ASSERT_NE(wide, nullptr) << seen;
    Save(picture, "playbar-room-no-volume");
    for (const auto& [name, shown] : {std::pair{"scrubber", true}, {"currentTime", true}, {"totalTime", true},
                                      {"controlsRow", false}}) {
        auto* part = wide->findChild<QQuickItem*>(QString::fromUtf8(name));
        ASSERT_NE(part, nullptr) << name;
        EXPECT_EQ(part->isVisible(), shown) << name;
    }
    thumbnails->SetDrawMode(false);
    screen->GetDrawSidePanel()->SetIsOpened(false);
    QCursor::setPos(QPoint(5, 5));
    delete screen;

    window->close();
    window.reset();
}

// A recording room's grid: the clip's tile shows no controls, only its time, without the pointer, and
// the time on screen moves on with the clip.
TEST_F(PlayBarRoomWindowTest, ARecordingsTileShowsTheClipsTimeMovingOn)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    RoomOptions options;
    options.mode = RoomMode::Recording;
    options.recordingLayout = 5;
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None, options));
    ASSERT_EQ(room->GetRoomMode(), RoomMode::Recording);
    const std::string clip = PublishClip();
    // The recording shows the room once someone in it publishes: the recorder itself does not count.
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    ASSERT_TRUE(WaitFor([&] { return room->GetStreamList()->GetActiveParticipantCount() > 0; }, 20000)) << log.Text();
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    auto* thumbnails = screen->GetThumbnailsController();
    ASSERT_NE(thumbnails, nullptr);

    QQuickItem* bar = nullptr;
    QQuickItem* label = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        StreamController* tile = thumbnails->GetStreamController(clip);
        bar = tile ? tile->findChild<QQuickItem*>(QStringLiteral("playBarController")) : nullptr;
        label = bar ? bar->findChild<QQuickItem*>(QStringLiteral("timeLabel")) : nullptr;
        return label && bar->isVisible() && label->isVisible() && bar->opacity() == 1.0;
    }, 20000)) << (bar ? "bar type " + std::to_string(bar->property("mode").toInt()) : std::string("no bar"));
    EXPECT_EQ(bar->property("mode").toInt(), 3); // PlayBar.Mode.TimeLabel
    for (const char* hidden : {"playBarFace", "scrubber", "playPauseButton", "muteButton"}) {
        auto* item = bar->findChild<QQuickItem*>(QString::fromUtf8(hidden));
        EXPECT_TRUE(!item || !item->isVisible()) << hidden;
    }
    // The bar as wide as its label, 12 from the tile's left edge and bottom.
    EXPECT_EQ(int(bar->width()), int(label->implicitWidth()));
    const QRect tileArea = Area(thumbnails->GetStreamController(clip));
    EXPECT_EQ(Area(bar).left() - tileArea.left(), 12);
    EXPECT_EQ(tileArea.bottom() - Area(bar).bottom(), 12);

    // Two times in a row, each on screen: the label's place shows light text, and it changed between them.
    const auto shown = [&](QString& text, QImage& place) {
        return WaitFor([&] {
            text = label->property("text").toString();
            if (!text.endsWith(QStringLiteral(" / 00:10")))
                return false;
            const QImage picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            if (picture.isNull() || LightPixels(picture, Area(label)) < 20)
                return false;
            place = picture.copy(Area(label));
            Save(picture, "playbar-room-time-label");
            return label->property("text").toString() == text;
        }, 15000);
    };
    QString first;
    QImage firstPlace;
    ASSERT_TRUE(shown(first, firstPlace)) << label->property("text").toString().toStdString();
    QString later;
    QImage laterPlace;
    // Another time: later in the clip, or earlier once the clip started over (a slow machine read the
    // first one in the clip's last second).
    ASSERT_TRUE(WaitFor([&] { return shown(later, laterPlace) && later != first && laterPlace != firstPlace; }, 20000))
        << first.toStdString() << " then " << later.toStdString();

    delete screen;
    window->close();
    window.reset();
}

// The conference stage's own bar plays the staged clip: under the pointer it shows the clip's times
// over the stage, previews its seek line over the staged picture, steps on a picture at a time, goes
// back from full screen with Escape, and lets go of the clip when it stops; so for a clip started from
// the media-file modal.
TEST_F(PlayBarRoomWindowTest, TheStagesBarPlaysTheStagedClipUntilItStops)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    // The room's own screen, as the application makes it: the room knows its window.
    window->AdoptLiveRoom(room);
    room->CreateLiveRoomView(window);
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    ActiveSpeakerWrapperController* stage = screen->GetActiveSpeakerWrapper();
    ASSERT_NE(stage, nullptr);
    auto* bar = stage->findChild<PlayBarController*>(QStringLiteral("playBarController"));
    ASSERT_NE(bar, nullptr);

    // Past the cover the screen fades in under.
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0; }, 10000));

    // The clip as the tests publish it, then a clip as a camera or an editor writes it (one key frame,
    // B-frames) picked in the media-file modal with the modal's own choices.
    for (const bool throughTheModal : {false, true}) {
        SCOPED_TRACE(throughTheModal ? "one_key_frame.mp4 through the modal" : "h264_aac.mp4");
        const std::string clip = throughTheModal ? PublishThroughTheModal("one_key_frame.mp4") : PublishClip();
        ASSERT_FALSE(clip.empty());
        room->LockStreamToActiveSpeaker(clip, false);
        ASSERT_TRUE(WaitFor([&] {
            return bar->GetActiveStream() && bar->GetActiveStream()->GetKey() == clip && bar->GetDurationMillis() >= 9000;
        }, 20000)) << "stage " << (stage->GetStreamController() ? stage->GetStreamController()->GetStreamIdAsQString().toStdString() : "none")
                   << " bar " << (bar->GetActiveStream() ? bar->GetActiveStream()->GetKey() : "none") << " clip " << clip
                   << " duration " << bar->GetDurationMillis() << " position " << bar->GetPositionMillis();
        EXPECT_EQ(bar->GetTotalTime().toStdString(), "00:10");
        EXPECT_TRUE(bar->IsPlaybackControlsVisible());

        // The pointer over the stage shows the whole bar.
        auto* item = qobject_cast<QQuickItem*>(bar);
        auto* scrubber = item->findChild<QQuickItem*>(QStringLiteral("scrubber"));
        ASSERT_NE(scrubber, nullptr);
        const QPoint onStage = Centre(stage) - QPoint(0, 60);
        int step = 0;
        QImage picture;
        ASSERT_TRUE(WaitFor([&] {
            QTest::mouseMove(window.get(), onStage + QPoint(++step % 2, 0));
            if (!item->isVisible() || !scrubber->isVisible() || item->property("type").toInt() != 0)
                return false;
            picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
            return FaceShown(picture, item);
        }, 20000)) << "visible " << item->isVisible() << " type " << item->property("type").toInt() << " size "
                   << item->width() << "x" << item->height();
        Save(picture, throughTheModal ? "playbar-room-stage-modal" : "playbar-room-stage");
        EXPECT_EQ(item->size().toSize(), QSize(362, 67));

        // Its seek line previews the own clip over the staged picture, and a frame step goes on from the
        // picture shown, never back to the start.
        ASSERT_NO_FATAL_FAILURE(ExpectPreviewOnScreen(*window, *bar, clip, picture));
        Save(picture, throughTheModal ? "playbar-room-stage-preview-modal" : "playbar-room-stage-preview");

        // Paused a few seconds in, each step forward goes one picture on.
        ASSERT_TRUE(WaitFor([&] { return bar->GetPositionMillis() >= 2000; }, 20000));
        auto* pause = item->findChild<QQuickItem*>(QStringLiteral("playPauseButton"));
        auto* next = item->findChild<QQuickItem*>(QStringLiteral("nextFrameButton"));
        ASSERT_TRUE(pause && next);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(pause));
        ASSERT_TRUE(WaitFor([&] { return bar->IsPaused(); }, 5000));
        QTest::qWait(1000);
        for (int press = 1; press <= 3; ++press) {
            SCOPED_TRACE(press);
            const int64_t before = bar->GetPositionMillis();
            ASSERT_GE(before, 2000);
            QTest::mouseMove(window.get(), Centre(next));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(next));
            EXPECT_TRUE(WaitFor([&] { return bar->GetPositionMillis() > before; }, 5000))
                << "from " << before << " to " << bar->GetPositionMillis();
            EXPECT_LE(bar->GetPositionMillis(), before + 200) << "from " << before;
        }

        // Expanded from its button, the bar goes back with Escape.
        auto* expand = FindShown(item, QStringLiteral("fullScreenButton"));
        ASSERT_NE(expand, nullptr);
        QTest::mouseMove(window.get(), Centre(expand));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(expand));
        ASSERT_TRUE(WaitFor([&] { return bar->IsFullScreen(); }, 5000));
        EXPECT_TRUE(WaitFor([&] { return window->IsFullScreen(); }, 5000)) << "the window stayed as it was";
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return !bar->IsFullScreen(); }, 5000)) << "Escape left the bar expanded";
        EXPECT_TRUE(WaitFor([&] { return !window->IsFullScreen(); }, 5000)) << "the window stayed full screen";

        // The clip stops: the bar lets go of it.
        QSignalSpy removed(bar, &PlayBarController::streamRemoved);
        VideoRoom::Instance()->StopOutgoingStream(clip);
        ASSERT_TRUE(WaitFor([&] { return !bar->GetActiveStream(); }, 20000));
        EXPECT_EQ(removed.count(), 1);
    }
    QCursor::setPos(QPoint(5, 5));
    delete screen;
    window->AdoptLiveRoom(nullptr);
    window->close();
    window.reset();
}

// The own clip on the conference stage, at a person's hand (the pointer and button through the X
// server): the pointer over the stage shows the stage's title bar with the clip's Stop; with the draw
// panel open the bar keeps away and a stroke pressed where the Stop was draws, the clip playing on; with
// the panel closed the bar is back, and a click on Stop ends the clip.
TEST_F(PlayBarRoomWindowTest, TheOwnClipOnTheStageStopsFromItsTitleBar)
{
    ASSERT_FALSE(MediaClipPath("h264_aac.mp4").empty());
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string clip = PublishClip();
    std::shared_ptr<MainWindow> window;
    LiveRoomViewController* screen = nullptr;
    ActiveSpeakerWrapperController* stage = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowOnTheStage(clip, window, screen, stage));
    auto* titleBar = stage->findChild<QQuickItem*>(QStringLiteral("stageTitleBar"));
    ASSERT_NE(titleBar, nullptr);
    auto* stop = titleBar->findChild<QQuickItem*>(QStringLiteral("stopChip"));
    auto* canvas = stage->findChild<QObject*>(QStringLiteral("activeSpeakerDrawingsCanvas"));
    auto* draw = screen->findChild<QQuickItem*>(QStringLiteral("drawButton"));
    ASSERT_TRUE(stop && canvas && draw);

    Hand hand(*window);
    const auto pointAt = [&](QPoint at) { hand.PointAt(at); };
    const auto click = [&](QPoint at) { hand.Click(at); };
    // Under the pointer the bar shows the Stop, drawn in its warning red.
    QImage picture;
    int step = 0;
    const auto stopShown = [&] {
        pointAt(Centre(stage) + QPoint(++step % 2, 0));
        if (!titleBar->isVisible() || !stop->isVisible())
            return false;
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        const QRect area = Area(stop);
        int red = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = picture.pixel(x, y);
                red += qRed(p) > 150 && qGreen(p) < 110 && qBlue(p) < 110;
            }
        return red > area.width() * area.height() / 3;
    };
    ASSERT_TRUE(WaitFor(stopShown, 15000)) << "bar " << titleBar->isVisible() << " stop " << stop->isVisible();
    Save(picture, "stage-title-bar-stop");
    const QPoint stopAt = Centre(stop);

    // Draw mode: the press where the Stop was starts a stroke.
    click(Centre(draw));
    ASSERT_TRUE(WaitFor([&] { return screen->GetDrawSidePanel()->GetIsOpened(); }, 5000)) << "Draw opens no panel";
    auto* stageView = screen->findChild<QQuickItem*>(QStringLiteral("stage"));
    ASSERT_NE(stageView, nullptr);
    pointAt(stopAt);
    ASSERT_TRUE(WaitFor([&] { return stageView->property("overlayVisible").toBool() && !titleBar->isVisible(); }, 5000))
        << "the title bar stays over the stage in draw mode";
    QTest::qWait(300);
    hand.x.PressLeftButton();
    for (int i = 1; i <= 15; ++i) {
        pointAt(stopAt + QPoint(i * 12, i * 8));
        QTest::qWait(30);
    }
    hand.x.ReleaseLeftButton();
    ASSERT_TRUE(WaitFor([&] { return canvas->property("canUndo").toBool(); }, 5000)) << "no stroke from the bar's place";
    EXPECT_NE(room->GetStream(clip), nullptr) << "the press stopped the clip";

    // The panel closed: the bar is back, and Stop ends the clip.
    click(Centre(draw));
    ASSERT_TRUE(WaitFor([&] { return !screen->GetDrawSidePanel()->GetIsOpened(); }, 5000))
        << "the draw panel stays open, button down " << draw->property("buttonDown").toBool();
    // The panel's slide out and the button's colour take their moment.
    QTest::qWait(1000);
    ASSERT_TRUE(WaitFor(stopShown, 15000)) << "bar " << titleBar->isVisible() << " stop " << stop->isVisible();
    Save(picture, "stage-title-bar-after-drawing");
    click(Centre(stop));
    EXPECT_TRUE(WaitFor([&] { return room->GetStream(clip) == nullptr; }, 20000)) << "Stop did not end the clip";

    QCursor::setPos(QPoint(5, 5));
    delete screen;
    window->close();
    window.reset();
}

// Two own screens shared, one on the stage, at a person's hand: its Stop ends it and the other takes the
// stage with its Stop under the pointer; a second click there without moving stops nothing, and once
// the pointer has moved that Stop ends the other screen.
TEST_F(PlayBarRoomWindowTest, AStopThatClosesUpUnderAPointerAtRestTakesNoClickUntilItMoves)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::vector<std::string> shares{ShareTheScreen(), ShareTheScreen()};
    ASSERT_TRUE(room->GetStream(shares[0]) && room->GetStream(shares[1]));
    std::shared_ptr<MainWindow> window;
    LiveRoomViewController* screen = nullptr;
    ActiveSpeakerWrapperController* stage = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowOnTheStage(shares[0], window, screen, stage));
    const auto staged = [&] { return Staged(*stage); };
    auto* titleBar = stage->findChild<QQuickItem*>(QStringLiteral("stageTitleBar"));
    ASSERT_NE(titleBar, nullptr);
    auto* stop = titleBar->findChild<QQuickItem*>(QStringLiteral("stopChip"));
    ASSERT_NE(stop, nullptr);

    Hand hand(*window);
    int step = 0;
    ASSERT_TRUE(WaitFor([&] {
        hand.PointAt(Centre(stage) + QPoint(++step % 2, 0));
        return titleBar->isVisible() && stop->isVisible() && stop->width() > 0;
    }, 15000)) << "bar " << titleBar->isVisible() << " stop " << stop->isVisible();
    const QPoint stopAt = Centre(stop);
    hand.Click(stopAt);
    ASSERT_TRUE(WaitFor([&] { return room->GetStream(shares[0]) == nullptr; }, 20000)) << "Stop did not end the screen";

    // The other screen on the stage, its Stop where the pointer rests.
    ASSERT_TRUE(WaitFor([&] { return staged() == shares[1] && stop->isVisible() && Area(stop).contains(stopAt); }, 20000))
        << "staged " << staged() << " stop shown " << stop->isVisible() << " at " << Area(stop).x() << "," << Area(stop).y()
        << " " << Area(stop).width() << "x" << Area(stop).height() << ", the pointer at " << stopAt.x() << "," << stopAt.y();
    QTest::qWait(500);
    Save(ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height())), "stage-next-stop-under-the-pointer");
    hand.Press();
    QTest::qWait(1500);
    EXPECT_NE(room->GetStream(shares[1]), nullptr) << "the second click at rest stopped the next screen";
    Save(ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height())), "stage-next-stop-after-a-click-at-rest");

    // Moved, the pointer takes that Stop.
    hand.Click(stopAt + QPoint(3, 1));
    EXPECT_TRUE(WaitFor([&] { return room->GetStream(shares[1]) == nullptr; }, 20000)) << "Stop did not end the other screen";

    QCursor::setPos(QPoint(5, 5));
    delete screen;
    window->close();
    window.reset();
}

// Another participant's application, which its owner lets everybody drive: its tile's bar in the room
// window offers control from its menu, and taking it passes the confirmation over the room.
TEST_F(PlayBarRoomWindowTest, ARemoteApplicationsTileOffersItsControlInTheRoomWindow)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const auto service = Backend::RemoteAppService::Instance();
    const auto app = service->AddRemoteApp(
        "app-room", std::make_shared<Backend::Sidecar>(Backend::Sidecar::Params{"app-room", UserId("bob"), "", "", "", {}}), "");
    app->SetPermissions({true});
    StreamIdentifier::StreamTypeSpecificParameters parameters;
    parameters.remoteAppID = "app-room";
    const std::string application =
        StreamIdentifier(StreamType::RemoteApp, "app-window", UserId("bob"), parameters).ToString(true);
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    JoinOther("bob", 0, token, application);
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(application); }, 20000)) << log.Text();

    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::Grid);
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    auto* thumbnails = screen->GetThumbnailsController();
    ASSERT_NE(thumbnails, nullptr);

    // Past the black cover the screen fades in under.
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0; }, 10000));

    // The pointer over the application's tile: its bar is the remote-control box, laid out whole.
    QQuickItem* bar = nullptr;
    QQuickItem* button = nullptr;
    QPoint centre;
    int step = 0;
    ASSERT_TRUE(WaitFor([&] {
        StreamController* tile = thumbnails->GetStreamController(application);
        bar = tile ? tile->findChild<QQuickItem*>(QStringLiteral("playBarController")) : nullptr;
        button = bar ? bar->findChild<QQuickItem*>(QStringLiteral("remoteControlButton")) : nullptr;
        if (!button)
            return false;
        QTest::mouseMove(window.get(), Centre(tile) + QPoint(++step % 2, 0));
        if (!bar->isVisible() || bar->property("mode").toInt() != 2 || !button->isVisible() || !button->isEnabled())
            return false;
        // The box gets its full-screen button a moment after the face switches: the button's place
        // counts once it stays.
        const QPoint now = Centre(button);
        const bool still = now == centre;
        centre = now;
        return still;
    }, 30000)) << (bar ? "mode " + std::to_string(bar->property("mode").toInt()) : std::string("no bar"))
               << " visible " << (bar && bar->isVisible()) << " button " << (button && button->isVisible()) << " enabled "
               << (button && button->isEnabled()) << " registered " << !!service->GetRemoteApp("app-room")
               << " the same " << (service->GetRemoteApp("app-room") == app);

    // The pointer rests on the button: its menu opens above it, drawn over the room.
    QObject* menu = bar->findChild<QObject*>(QStringLiteral("remoteControlMenu"));
    ASSERT_NE(menu, nullptr);
    QQuickItem* start = nullptr;
    QImage picture;
    ASSERT_TRUE(WaitFor([&] {
        QTest::mouseMove(window.get(), centre + QPoint(++step % 2, 0));
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        start = content ? FindShown(content->parentItem() ? content->parentItem() : content,
                                    QStringLiteral("startRemoteControlEntry"))
                        : nullptr;
        if (!menu->property("opened").toBool() || !start)
            return false;
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        // Its entry's light letters on the menu's dark face, above the button.
        const double letters = LightShare(picture, Area(start));
        return !picture.isNull() && letters > 0.03 && letters < 0.4 && Area(start).bottom() < Area(button).top();
    }, 20000)) << "centre " << centre.x() << "," << centre.y() << " menu opened " << menu->property("opened").toBool() << " entry " << !!start
               << (start ? " light " + std::to_string(LightShare(picture, Area(start))) + " at " + std::to_string(Area(start).bottom())
                             + " button top " + std::to_string(Area(button).top())
                         : std::string());
    Save(picture, "playbar-room-remote-control-menu");
    // Nobody else drives it, and its owner set who may: no taking back, no request, no permission toggle.
    for (const char* hidden : {"takeBackControlEntry", "requestControlEntry", "allowRemoteControlEntry"}) {
        auto* content = menu->property("contentItem").value<QQuickItem*>();
        EXPECT_EQ(FindShown(content->parentItem() ? content->parentItem() : content, QString::fromUtf8(hidden)), nullptr)
            << hidden;
    }

    // A click asks first, over the room; OK takes the application; a second click gives it back.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    QObject* confirmation = bar->findChild<QObject*>(QStringLiteral("remoteControlConfirmation"));
    ASSERT_NE(confirmation, nullptr);
    QQuickItem* ok = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        ok = confirmation->property("opened").toBool() ? ModalButton(confirmation, "confirmButton") : nullptr;
        if (!ok)
            return false;
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        return !picture.isNull() && LightPixels(picture, Area(ok), 100) > 20;
    }, 10000));
    Save(picture, "playbar-room-remote-control-confirmation");
    // Its title reads "Remote control" in bold, not its markup.
    auto* title = ModalButton(confirmation, "title");
    ASSERT_NE(title, nullptr);
    QFont bold = title->property("font").value<QFont>();
    bold.setBold(true);
    EXPECT_NEAR(title->property("contentWidth").toDouble(), QFontMetricsF(bold).horizontalAdvance(QStringLiteral("Remote control")), 2.0)
        << title->property("text").toString().toStdString();
    EXPECT_FALSE(app->HasControl()) << "not before the confirmation";
    const QPoint okAt = Centre(ok);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, okAt);
    const bool taken = WaitFor([&] { return app->HasControl(); }, 10000);
    if (!taken) {
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        Save(picture, "playbar-room-remote-control-not-taken");
    }
    ASSERT_TRUE(taken) << "clicked at " << okAt.x() << "," << okAt.y() << " ok now at " << Centre(ok).x() << ","
                       << Centre(ok).y() << " opened " << confirmation->property("opened").toBool() << " visible "
                       << confirmation->property("visible").toBool() << " ok enabled " << ok->isEnabled() << " bar "
                       << bar->isVisible() << " may " << app->MayControl()
                       << " the same app " << (service->GetRemoteApp("app-room") == app);
    // Gone, not only closing: the fading confirmation still takes the pointer.
    ASSERT_TRUE(WaitFor([&] { return !confirmation->property("visible").toBool(); }, 10000));
    // The box back under the pointer, its button where it was: a second click gives it back.
    ASSERT_TRUE(WaitFor([&] {
        QTest::mouseMove(window.get(), centre + QPoint(++step % 2, 0));
        return bar->isVisible() && button->isVisible() && button->isEnabled() && Centre(button) == centre;
    }, 10000)) << "bar " << bar->isVisible() << " button " << button->isVisible();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(WaitFor([&] { return !app->HasControl(); }, 10000));

    QCursor::setPos(QPoint(5, 5));
    delete screen;
    window->close();
    window.reset();
    service->RegisterRemoteAppDisconnected("app-room");
}

// Another participant asks for control of the host's shared screen: the room window puts the question
// over the room screen, and DENY answers it once.
TEST_F(PlayBarRoomWindowTest, AControlRequestIsPutOverTheRoomScreen)
{
    // The service vouches for bob's participant as his account (his client's claim); only a request so
    // vouched for is put to the user.
    fake.On("GET", QString("/admin-api/api/rooms/") + kRoom + "/mediaParticipants", [](const ReceivedRequest&) {
        return FakeResponse::Data(QJsonArray{QJsonObject{{"participantId", QString::fromStdString(ParticipantId("bob"))},
                                                         {"profileId", QString::fromStdString(UserId("bob"))},
                                                         {"displayName", "Bob"},
                                                         {"claim", "claim-of-bob"}}});
    });
    fake.On("POST", QString("/admin-api/api/rooms/") + kRoom + "/mediaParticipants",
            [](const ReceivedRequest&) { return FakeResponse::Data(QJsonObject{}); });
    ASSERT_NO_FATAL_FAILURE(JoinRoom(Media::None));
    const std::string screenShare = ShareTheScreen();
    ASSERT_NE(room->GetStream(screenShare), nullptr);
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    auto bob = JoinOther("bob", 0, token);
    const auto bobEnd = otherClients.back();
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(ParticipantId("bob")); }, 20000)) << log.Text();

    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::Grid);
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->RemoteControlDialogs(); }, 20000));
    // The room's own screen, as the application makes it: the room knows its window.
    room->CreateLiveRoomView(window);
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_TRUE(!cover || WaitFor([&] { return cover->opacity() == 0.0; }, 10000));

    auto* wrapper = window->RemoteControlDialogs()->findChild<QObject*>(QStringLiteral("permissionRequestModal"));
    ASSERT_NE(wrapper, nullptr);
    const auto modal = [&] { return wrapper->property("modal").value<QObject*>(); };
    const std::string request =
        nlohmann::json{{"type", "app-ctrl-permission-request"}, {"a", screenShare}, {"u", UserId("bob")}}.dump();
    const auto answers = [&](const char* type) {
        int count = 0;
        for (const auto& message : bobEnd->DataChannelMessages()) {
            const auto parsed = nlohmann::json::parse(message.message, nullptr, false);
            count += parsed.is_object() && parsed.value("type", "") == type;
        }
        return count;
    };
    // Sent until it lands (bob's data channel opens a moment after his join), once a second: each
    // request replaces the one shown, so a stream of them would keep the dialog opening.
    QQuickItem* deny = nullptr;
    QImage picture;
    QElapsedTimer paced;
    const bool put = WaitFor([&] {
        if (!(modal() && modal()->property("opened").toBool())) {
            if (!paced.isValid() || paced.elapsed() >= 1000) {
                paced.restart();
                bob->SendDataChannelMessage(request);
            }
            return false;
        }
        deny = ModalButton(modal(), "cancelButton");
        auto* text = deny ? FindShown(modal()->property("contentItem").value<QQuickItem*>()->parentItem(),
                                      QStringLiteral("description"))
                          : nullptr;
        if (!text)
            return false;
        picture = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        // Drawn over the room: its button's label, and its question in light letters on its dark face
        // (over the tile's light top behind it).
        const double letters = LightShare(picture, Area(text));
        return !picture.isNull() && LightPixels(picture, Area(deny), 100) > 10 && letters > 0.03 && letters < 0.4;
    }, 20000);
    if (!picture.isNull())
        Save(picture, "playbar-room-control-request");
    ASSERT_TRUE(put) << "opened " << (modal() && modal()->property("opened").toBool()) << " deny " << !!deny
               << (deny && !picture.isNull() ? " light " + std::to_string(LightPixels(picture, Area(deny), 100)) : std::string())
               << log.Text();
    EXPECT_TRUE(modal()->property("description").toString().endsWith(
        QStringLiteral(" has requested control of your keyboard and pointer in this share.")))
        << modal()->property("description").toString().toStdString();
    EXPECT_EQ(answers("app-ctrl-permission-revoke"), 0) << "nothing before the answer";
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, Centre(deny));
    ASSERT_TRUE(WaitFor([&] { return answers("app-ctrl-permission-revoke") == 1; }, 20000)) << log.Text();
    EXPECT_TRUE(WaitFor([&] { return !modal()->property("opened").toBool(); }));
    EXPECT_EQ(answers("app-ctrl-permission-grant"), 0);

    QCursor::setPos(QPoint(5, 5));
    delete room->GetLiveRoomView();
    window->close();
    window.reset();
}

} // namespace PlayBarRoomWindowTesting
} // namespace Halvoren::Test
