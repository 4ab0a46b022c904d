// The live room screen's stage, end to end: the live room joins a room of the service on Janus in the
// test's network namespace, a second participant publishes its generated camera, and the main window,
// on lavapipe under Xvfb, shows the room's own screen. Read back from the X server, the stage shows the
// locked stream's moving picture (the generated camera's neutral grey ramp) in a 4:3 frame while its
// tile in the strip shows it too; in the grid the stage goes and the tile no longer draws into it; a
// stream-only room's screen shows the stream on its stage under the strip.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>
#include <QTest>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/ParticipantList/ParticipantListController.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "modules/ToolBar/ToolBarController.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"

namespace Halvoren::Test {
namespace {

// Neutral (the ramp has no tint) and lighter than the stage's dark frame.
bool IsCameraGrey(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::abs(r - g) <= 8 && std::abs(g - b) <= 8 && std::abs(r - b) <= 8 && std::max({r, g, b}) > 0x30;
}

class LiveRoomStageTest : public DrawnServiceRoomSuite<LiveRoomStageTest> {
protected:
    void SetUp() override
    {
        // The suite's room with parallel streams, where the stream-only stage shows the own stream's
        // title bar; taken before the suite's own access answer.
        QJsonObject permissions;
        for (const char* right : {"room:kick", "room:mute_all"})
            permissions[right] = QJsonObject{{"rooms", "*"}};
        const QJsonObject access{
            {"room", QJsonObject{{"id", kRoom}, {"hash", "hash-j"}, {"displayName", "Janus room"},
                                 {"roomFeatures", QJsonObject{{"ALLOW_ROOM_DRAW_TOOL", QJsonObject{{"value", "true"}}},
                                                              {"ALLOW_PARALLEL_STREAMS", QJsonObject{{"value", "true"}}}}}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", permissions}}}};
        fake.On("GET", "/admin-api/api/rooms/byHash/hash-j/access",
                [access](const ReceivedRequest&) { return FakeResponse::Data(access); });
        DrawnServiceRoomSuite<LiveRoomStageTest>::SetUp();
    }

    // The stage's picture moves at the point given (fractions of the stage), as the X server shows it.
    bool StageShowsMovingPicture(MainWindow& window, ActiveSpeakerWrapperController& stage, const char* shot)
    {
        const auto probe = [&] { return stage.mapToScene(QPointF(stage.width() / 2, stage.height() * 0.8)).toPoint(); };
        const QRect all(0, 0, window.width(), window.height());
        QImage first;
        const bool shown = WaitFor(
            [&] {
                first = ReadWindowImage(window.winId(), all);
                return !first.isNull() && first.rect().contains(probe()) && IsCameraGrey(first.pixel(probe()));
            },
            30000);
        QImage second;
        const bool moving = shown && WaitFor(
                                         [&] {
                                             second = ReadWindowImage(window.winId(), all);
                                             return !second.isNull() && IsCameraGrey(second.pixel(probe()))
                                                 && second.pixel(probe()) != first.pixel(probe());
                                         },
                                         30000);
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        (moving ? second : first).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + QLatin1String(shot));
        return moving;
    }
};

TEST_F(LiveRoomStageTest, TheStageShowsTheLockedStreamsPicture)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    const std::string bob = ParticipantId("bob");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
    const auto item = room->GetStream(bob);
    ASSERT_TRUE(WaitFor([&] { return item->GetSourceSize() == QSize(160, 120); }, 20000)) << log.Text();

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    // Staged before the screen exists: the screen's own stage controller takes the stage over with its
    // lock at once (the stage is never empty meanwhile), and the room and its ordering follow it.
    MainViewerLayoutController* session = room->GetStageLayout();
    session->ForceMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    room->LockStreamToActiveSpeaker(bob, false);
    ASSERT_EQ(room->GetPrimaryStreamID(), bob);
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), QStringLiteral("liveRoomView"));
    auto* screens = screen->findChild<MainViewerLayoutController*>(QStringLiteral("mainViewerLayoutController"));
    ASSERT_NE(screens, nullptr);
    EXPECT_EQ(room->GetStageLayout(), screens);
    EXPECT_EQ(screens->GetLockedStreamID(), bob);
    EXPECT_EQ(room->GetPrimaryStreamID(), bob);
    EXPECT_TRUE(session->GetPrimaryStreamID().empty()) << "the session's controller decides no more";
    screens->ForceMaxThumbnailsCount(4);
    EXPECT_EQ(room->GetStreamsOrderingHandler()->GetMaxThumbnailsCount(), 4);
    auto* thumbnails = screen->GetThumbnailsController();
    ActiveSpeakerWrapperController* stage = screen->GetActiveSpeakerWrapper();
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000)) << log.Text();

    room->GetStageLayout()->ForceMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    room->LockStreamToActiveSpeaker(bob, false);
    StreamController* tile = thumbnails->GetStreamController(bob);
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == tile; }, 20000));
    EXPECT_EQ(tile->GetAdditionalRenderTarget().item, stage);
    EXPECT_FLOAT_EQ(stage->GetAspectRatio(), 4.0f / 3.0f);
    // A 4:3 frame below the strip, once the screen has the window's size.
    EXPECT_TRUE(WaitFor([&] {
        return std::abs(stage->width() / stage->height() - 4.0 / 3.0) < 0.02 && stage->height() > 300
            && tile->mapToScene(QPointF(0, tile->height())).y() <= stage->mapToScene(QPointF(0, 0)).y();
    })) << stage->width() << "x" << stage->height() << " at " << stage->mapToScene(QPointF(0, 0)).y()
        << ", the tile ending at " << tile->mapToScene(QPointF(0, tile->height())).y();
    EXPECT_TRUE(StageShowsMovingPicture(*window, *stage, "LiveRoomConference.png")) << log.Text();

    // The grid: no stage, and the tile no longer draws into it.
    room->GetStageLayout()->ForceMainViewerLayout(MainViewerLayout::Grid);
    ASSERT_TRUE(WaitFor([&] { return stage->GetStreamController() == nullptr; }, 20000));
    EXPECT_EQ(tile->GetAdditionalRenderTarget().item, nullptr);
    EXPECT_GT(tile->height(), 200) << "the tiles fill the area";
    // Once the card has faded out of the grid.
    auto* card = screen->findChild<QQuickItem*>(QStringLiteral("thumbnailsCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(WaitFor([&] { return !card->isVisible(); }));
    ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()))
        .save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomGridView.png"));
    delete screen;

    // A stream-only room's own screen.
    room->SetRoomMode(RoomMode::StreamOnly);
    auto* streamOnly = LiveRoomViewController::Create(window, room);
    ASSERT_NE(streamOnly, nullptr);
    EXPECT_EQ(streamOnly->objectName(), QStringLiteral("streamOnlyView"));
    ActiveSpeakerWrapperController* streamOnlyStage = streamOnly->GetActiveSpeakerWrapper();
    ASSERT_NE(streamOnlyStage, nullptr);
    room->LockStreamToActiveSpeaker(bob, false);
    ASSERT_TRUE(WaitFor([&] { return streamOnlyStage->GetStreamController() != nullptr; }, 20000));
    // Past the entry fade, for the picture kept.
    QTest::qWait(1200);
    EXPECT_TRUE(StageShowsMovingPicture(*window, *streamOnlyStage, "LiveRoomStreamOnly.png")) << log.Text();

    // The pointer over the stage brings the button bar; the stage's title bar comes with it for the
    // own stream only, and goes when the bar hides.
    auto* buttonBar = streamOnly->findChild<QQuickItem*>(QStringLiteral("buttonBar"));
    auto* titleBar = streamOnly->findChild<QQuickItem*>(QStringLiteral("stageTitleBar"));
    ASSERT_TRUE(buttonBar && titleBar);
    const QPoint onStage =
        streamOnlyStage->mapToScene(QPointF(streamOnlyStage->width() / 2, streamOnlyStage->height() / 2)).toPoint();
    int step = 0;
    const auto movePointer = [&] { QTest::mouseMove(window.get(), onStage + QPoint(++step % 2, 0)); };
    ASSERT_TRUE(WaitFor([&] {
        movePointer();
        return !buttonBar->property("isHidden").toBool();
    }));
    EXPECT_FALSE(titleBar->isVisible()) << "Bob's stream is not the host's";
    const std::string own = room->GetLocalParticipantStreamID();
    room->LockStreamToActiveSpeaker(own, false);
    ASSERT_TRUE(WaitFor([&] {
        const auto* shown = streamOnlyStage->GetStreamController();
        return shown && shown->GetStreamIdAsQString() == QString::fromStdString(own);
    }, 20000));
    ASSERT_TRUE(WaitFor([&] {
        movePointer();
        return titleBar->isVisible() && !buttonBar->property("isHidden").toBool();
    })) << "the own stream's title bar shows with the bar";
    // The bar slid in and faded up: its light icons and the title bar's chip show in the picture.
    QImage barShot;
    EXPECT_TRUE(WaitFor([&] {
        barShot = ReadWindowImage(window->winId(), QRect(0, 0, window->width(), window->height()));
        if (barShot.isNull())
            return false;
        int light = 0;
        for (int y = barShot.height() - 80; y < barShot.height(); y += 2)
            for (int x = 0; x < barShot.width(); x += 2)
                light += qGray(barShot.pixel(x, y)) > 170;
        // The name chip's white letters on the black above the picture.
        const QRect chip = titleBar->mapRectToScene(QRectF(0, 0, 80, titleBar->height())).toRect() & barShot.rect();
        int letters = 0;
        for (int y = chip.top(); y <= chip.bottom(); ++y)
            for (int x = chip.left(); x <= chip.right(); ++x)
                letters += qGray(barShot.pixel(x, y)) > 170;
        bool faded = true;
        for (QQuickItem* part : buttonBar->childItems())
            if (part->property("hidden").isValid())
                faded = part->opacity() == 1;
        return light > 50 && letters > 10 && faded;
    }, 15000)) << "the bar shows in the window";
    barShot.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/LiveRoomStreamOnlyBar.png"));
    // Left alone, the bar hides and the title bar with it.
    buttonBar->setProperty("hideInterval", 300);
    movePointer();
    ASSERT_TRUE(WaitFor([&] { return buttonBar->property("isHidden").toBool(); }, 5000));
    EXPECT_FALSE(titleBar->isVisible());
    delete streamOnly;
    room->SetRoomMode(RoomMode::Conference);
    window->close();
    window.reset();
}

// On the room's own screen: a grid of tiles reorders by who speaks (a speaker past the shown tiles
// trades places with the one heard least recently), the strip beside the stage keeps its order; and a
// tile's play bar leaves full screen whichever bar ends it.
TEST_F(LiveRoomStageTest, OnlyTheGridReordersBySpeakerAndATilesBarLeavesFullScreen)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    window->AdoptLiveRoom(room);
    room->CreateLiveRoomView(window);
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    // Two more people as the room lists them; their media is not needed here.
    for (const char* name : {"carol", "dave"})
        room->AddStream(StreamItem::CreateIncoming(room, ParticipantId(name), name, true));
    ThumbnailsController* strip = screen->GetThumbnailsController();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(WaitFor([&] { return strip->GetTileCount() == 3; })) << strip->GetTileCount();
    StreamsOrderingHandler& ordering = *room->GetStreamsOrderingHandler();
    const auto order = [&] {
        std::vector<std::string> ids;
        for (const auto& entry : ordering.GetOrderedStreams())
            ids.push_back(entry.streamId);
        return ids;
    };
    struct Case {
        MainViewerLayout stage;
        ThumbnailsLayout strip;
    };
    for (const Case& c : {Case{MainViewerLayout::ActiveSpeaker, ThumbnailsLayout::Horizontal},
                          Case{MainViewerLayout::Grid, ThumbnailsLayout::Grid}}) {
        room->GetStageLayout()->ForceMainViewerLayout(c.stage);
        ASSERT_TRUE(WaitFor([&] { return strip->GetThumbnailsLayout() == c.strip; })) << int(c.stage);
        // The own camera and one other shown; the last one speaks.
        ordering.VisibleThumbnailsCountChanged(2);
        const auto before = order();
        ASSERT_EQ(before.size(), 3u);
        Q_EMIT room->ActiveSpeakerChanged(before.back(), before.front());
        EXPECT_EQ(order() != before, c.strip == ThumbnailsLayout::Grid) << int(c.stage);
    }

    // A file Carol plays, whose tile has a play bar.
    const std::string clip = StreamIdentifier(StreamType::File, "clip", UserId("carol"), {}).ToString(true);
    room->AddStream(StreamItem::CreateIncoming(room, clip, "carol | clip", true));
    ASSERT_TRUE(WaitFor([&] { return strip->GetStreamController(clip) != nullptr; }));
    PlayBarController* bar = strip->GetStreamController(clip)->GetPlayBarController();
    ASSERT_NE(bar, nullptr);
    bar->SetFullScreen(true);
    QCoreApplication::processEvents();
    room->SetFullScreenPlaybackMode(clip, false);
    EXPECT_FALSE(bar->IsFullScreen());
    EXPECT_TRUE(WaitFor([&] { return !window->IsFullScreen(); }, 5000));
    window->AdoptLiveRoom(nullptr);
    window->close();
    window.reset();
}

// The card's header and the tool bar on the room's own screen: the card floats where it is put; closed,
// the strip leaves the stage and receives no frames until the tool bar shows it again; detached, the
// tiles go into a window of their own in the layout chosen, the strip hidden on the stage, and the
// window's own attach brings it back; the stage's grid cannot be closed; the overflow tile's click
// opens the participant list.
TEST_F(LiveRoomStageTest, TheCardsHeaderFloatsClosesAndDetachesTheStrip)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    JoinOther("bob", 0, token);
    const std::string bob = ParticipantId("bob");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();

    auto window = MainWindow::Create(0ULL);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    room->CreateLiveRoomView(window);
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    // The participant panel opens closed: its rows, a tile each, come once the entry fade is over
    // rather than while the screen and its first pictures are put up.
    ParticipantListController* people = screen->GetParticipantList();
    ASSERT_NE(people, nullptr);
    EXPECT_TRUE(people->GetPublisherRows().empty());
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(WaitFor([&] { return screen->isVisible(); }, 20000));
    if (cover->opacity() > 0.5) {
        EXPECT_TRUE(people->GetPublisherRows().empty()) << "made while the fade runs";
    }
    EXPECT_TRUE(WaitFor([&] { return people->GetPublisherRows().size() == 2; }, 20000));
    EXPECT_EQ(cover->opacity(), 0.0);
    ThumbnailsController* thumbnails = screen->GetThumbnailsController();
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000)) << log.Text();
    room->GetStageLayout()->ForceMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    room->LockStreamToActiveSpeaker(bob, false);
    ActiveSpeakerWrapperController* stage = screen->GetActiveSpeakerWrapper();
    ASSERT_TRUE(stage && WaitFor([&] { return stage->GetStreamController() != nullptr; }, 20000));

    // Floating where it was put, over a stage that takes the whole height.
    auto* area = screen->findChild<QQuickItem*>(QStringLiteral("mainViewerLayoutController"));
    auto* panel = screen->findChild<QQuickItem*>(QStringLiteral("thumbnailsPanel"));
    ASSERT_TRUE(area && panel);
    // Docked, the stage starts below the card (10 + 202 + 20).
    const auto stageTop = [&] { return stage->mapToItem(area, QPointF(0, 0)).y(); };
    EXPECT_TRUE(WaitFor([&] { return stageTop() >= 200; })) << stageTop();
    area->setProperty("isThumbnailsDocked", false);
    panel->setPosition({40, 260});
    // Floating, it starts at the top, under its margin.
    EXPECT_TRUE(WaitFor([&] { return stageTop() < 40; })) << stageTop();
    EXPECT_TRUE(StageShowsMovingPicture(*window, *stage, "LiveRoomFloatingStrip.png")) << log.Text();
    EXPECT_EQ(panel->position(), QPointF(40, 260));

    // Closed from the header: off the stage, no frames; the tool bar shows it again.
    ToolBarController* toolBar = screen->GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    thumbnails->closeThumbnails();
    ASSERT_TRUE(WaitFor([&] { return thumbnails->IsThumbnailsHidden() && !thumbnails->CanReceiveFrames(); }));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(toolBar->IsThumbnailsClosed());
    toolBar->hideThumbnails(false);
    EXPECT_TRUE(WaitFor([&] { return !thumbnails->IsThumbnailsHidden() && thumbnails->CanReceiveFrames(); }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(toolBar->IsThumbnailsClosed());

    // Detached into a column: a window of their own, the strip hidden on the stage.
    thumbnails->attachThumbnails(false, static_cast<int>(ThumbnailsLayout::Vertical));
    ASSERT_TRUE(WaitFor([&] { return room->GetThumbnailsWindow() != nullptr; }));
    const auto detached = room->GetThumbnailsWindow();
    EXPECT_EQ(detached->GetLayout(), ThumbnailsLayout::Vertical);
    EXPECT_TRUE(thumbnails->IsThumbnailsHidden());
    EXPECT_TRUE(thumbnails->CanReceiveFrames());
    EXPECT_EQ(room->GetStageLayout()->GetMainViewerLayout(), MainViewerLayout::ActiveSpeaker);
    ASSERT_TRUE(WaitFor([&] { return detached->IsQmlReady(); }, 20000));
    const auto detachedRoot = detached->GetRootItem().lock();
    ASSERT_TRUE(detachedRoot);
    auto* own = detachedRoot->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(WaitFor([&] { return own->GetTileCount() == 2; }, 20000));
    own->attachThumbnails(true, static_cast<int>(ThumbnailsLayout::Vertical));
    EXPECT_TRUE(WaitFor([&] { return room->GetThumbnailsWindow() == nullptr && !thumbnails->IsThumbnailsHidden(); }));
    EXPECT_FALSE(detached->isVisible());

    // The grid is the stage: closing it is refused.
    room->GetStageLayout()->ForceMainViewerLayout(MainViewerLayout::Grid);
    EXPECT_TRUE(WaitFor([&] { return thumbnails->GetThumbnailsLayout() == ThumbnailsLayout::Grid; }));
    thumbnails->closeThumbnails();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(thumbnails->IsThumbnailsHidden());
    EXPECT_TRUE(thumbnails->CanReceiveFrames());

    // The overflow tile's click opens and closes the participant list.
    const bool listOpen = screen->IsParticipantListOpened();
    thumbnails->toggleParticipantList();
    EXPECT_TRUE(WaitFor([&] { return screen->IsParticipantListOpened() != listOpen; }));
    thumbnails->toggleParticipantList();
    EXPECT_TRUE(WaitFor([&] { return screen->IsParticipantListOpened() == listOpen; }));
    window->close();
    window.reset();
}

} // namespace
} // namespace Halvoren::Test
