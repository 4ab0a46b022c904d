// The live room's least thumbnails: the grid's geometry as a table, and the controller on a test room's
// streams: a tile per stream in the viewer order, tiles that come and go with their streams, a new
// layout when the screen changes size, tiles made ahead in slices for a screen not shown yet, a drop that
// moves a stream to another's place, and the answer to the room's once-a-second request for presentation
// metadata.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include "ItemIncubation.h"
#include "Utils.h"
#include "display/VideoFrameMetadataHandler.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailGrid.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Halvoren::Test::WaitFor;

namespace {

TEST(ThumbnailGrid, LargestTilesCentred)
{
    struct Case {
        const char* name;
        int count;
        QSizeF area;
        int columns;
        int rows;
        QSizeF tile;
        QRectF last;
    } cases[] = {
        {"one tile fills the width", 1, {1280, 720}, 1, 1, {1280, 720}, {0, 0, 1280, 720}},
        {"one tile in a tall area is centred vertically", 1, {320, 720}, 1, 1, {320, 180}, {0, 270, 320, 180}},
        {"two side by side", 2, {1280, 720}, 2, 1, {636, 357}, {644, 181, 636, 357}},
        {"two stacked in a tall area", 2, {640, 1000}, 1, 2, {640, 360}, {0, 504, 640, 360}},
        {"three: the last row centred", 3, {1288, 728}, 2, 2, {640, 360}, {324, 368, 640, 360}},
        {"sixteen in four rows", 16, {1304, 744}, 4, 4, {320, 180}, {984, 564, 320, 180}},
        {"nothing to lay out", 0, {1280, 720}, 0, 0, {}, {}},
        {"no area", 2, {0, 0}, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThumbnailGrid grid = ThumbnailGrid::Compute(c.count, c.area, 8);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.tileSize, c.tile);
        if (c.count > 0 && c.columns > 0) {
            ASSERT_EQ(grid.tiles.size(), size_t(c.count));
            EXPECT_EQ(grid.tiles.back(), c.last);
            for (const QRectF& tile : grid.tiles)
                EXPECT_TRUE(QRectF(QPointF(), c.area).contains(tile)) << tile.x() << "," << tile.y();
        } else {
            EXPECT_TRUE(grid.tiles.empty());
        }
    }
}

class ThumbnailsControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        QQmlComponent component(&engine, QUrl(u"qrc:/halvoren/gui/components/LiveRoom/LiveRoomView.qml"_qs));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        screen.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
        ASSERT_TRUE(screen);
        component.completeCreate();
        screen->setSize(QSizeF(1296, 736));
        thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
        ASSERT_NE(thumbnails, nullptr);
    }

    std::vector<QString> TileIds() const
    {
        std::vector<QString> ids;
        for (auto* tile : thumbnails->GetTiles())
            ids.push_back(tile->GetStreamIdAsQString());
        return ids;
    }
    std::vector<QString> OrderIds() const
    {
        std::vector<QString> ids;
        for (const auto& entry : room->GetStreamsOrderingHandler()->GetOrderedStreams())
            ids.push_back(QString::fromStdString(entry.streamId));
        return ids;
    }

    QQmlEngine engine;
    std::shared_ptr<TestRoom> room;
    std::unique_ptr<QQuickItem> screen;
    ThumbnailsController* thumbnails = nullptr;
};

TEST_F(ThumbnailsControllerTest, ATilePerStreamInTheViewerOrder)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    room->AddIncoming(ParticipantId("bob"), "Bob");
    thumbnails->Bind(room->GetParts(), nullptr);
    EXPECT_EQ(thumbnails->GetTileCount(), 2);
    EXPECT_EQ(TileIds(), OrderIds());
    EXPECT_EQ(thumbnails->GetColumns(), 2);
    for (auto* tile : thumbnails->GetTiles()) {
        EXPECT_EQ(tile->parentItem(), thumbnails->findChild<QQuickItem*>(u"thumbnailsWrapper"_qs));
        EXPECT_GT(tile->width(), 500);
    }

    // A third stream joins: its tile takes its place in the order, the grid gets a second row.
    QSignalSpy changed(thumbnails, &ThumbnailsController::TilesChanged);
    room->AddIncoming(ScreenshareId("screen", "alice"), "Alice's screen");
    EXPECT_EQ(thumbnails->GetTileCount(), 3);
    EXPECT_EQ(TileIds(), OrderIds());
    EXPECT_GE(changed.count(), 1);
    const auto tiles = thumbnails->GetTiles();
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_GT(tiles[2]->y(), tiles[0]->y());

    // One leaves: its tile goes, the others stay the same objects.
    QPointer<StreamController> leaving = tiles[1];
    QPointer<StreamController> staying = tiles[0];
    room->RemoveStream(leaving->GetStreamIdAsQString().toStdString());
    EXPECT_EQ(thumbnails->GetTileCount(), 2);
    EXPECT_EQ(TileIds(), OrderIds());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(staying.isNull());

    // The screen resized: the tiles follow.
    const double before = staying->width();
    screen->setSize(QSizeF(648, 368));
    EXPECT_LT(staying->width(), before);
}

// Only published streams that are not in a window of their own have a cell: a viewer who publishes
// nothing has none, a stream popped out loses its tile and gets a new one when it comes back. The
// detached window's tiles know they are detached.
// A tile made for a stream whose pictures came before it holds the latest one at once, whether made now
// or ahead in slices, rather than waiting for the next.
TEST_F(ThumbnailsControllerTest, ANewTileHoldsItsStreamsLatestPicture)
{
    GUI::SlicedIncubationController slices;
    engine.setIncubationController(&slices);
    // The streams' clocks stand still: a participant's picture older than a few seconds is taken for a
    // stopped camera, and making tiles in slices can take that long on a slow machine.
    const auto stillPicture = [&](const char* name, int width, int height) {
        const auto stream = room->GetStream(ParticipantId(name));
        stream->SetClockForTesting([] { return int64_t(0); });
        stream->SetCurrentFrame(std::make_shared<TestFrame>(width, height));
    };
    room->AddIncoming(ParticipantId("alice"), "Alice");
    room->AddIncoming(ParticipantId("bob"), "Bob");
    stillPicture("alice", 640, 360);
    stillPicture("bob", 320, 180);
    thumbnails->Bind(room->GetParts(), nullptr, ThumbnailsController::TileMaking::InSlices);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000));
    room->AddIncoming(ParticipantId("carol"), "Carol");
    stillPicture("carol", 1280, 720);
    thumbnails->Bind(room->GetParts(), nullptr);
    for (const auto& [name, width] : {std::pair("alice", 640), {"bob", 320}, {"carol", 1280}}) {
        StreamController* tile = thumbnails->GetStreamController(ParticipantId(name));
        ASSERT_NE(tile, nullptr) << name;
        EXPECT_TRUE(tile->IsFrameAvailable()) << name;
        EXPECT_EQ(tile->GetSourceWidth(), width) << name;
    }
}

// A picture that came on a media thread while the GUI thread was busy waits in its queued delivery; a
// tile asked to take its stream's latest picture has it at once.
TEST_F(ThumbnailsControllerTest, TilesTakeTheLatestPictureBeforeItsDelivery)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    thumbnails->Bind(room->GetParts(), nullptr);
    StreamController* tile = thumbnails->GetStreamController(ParticipantId("alice"));
    ASSERT_NE(tile, nullptr);
    const auto stream = room->GetStream(ParticipantId("alice"));
    std::thread([&] { stream->SetCurrentFrame(std::make_shared<TestFrame>(640, 360)); }).join();
    EXPECT_FALSE(tile->IsFrameAvailable());
    thumbnails->TakeLatestPictures();
    EXPECT_TRUE(tile->IsFrameAvailable());
    EXPECT_EQ(tile->GetSourceWidth(), 640);
}

TEST_F(ThumbnailsControllerTest, OnlyPublishedStreamsOnTheStageHaveTiles)
{
    const auto alice = room->AddIncoming(ParticipantId("alice"), "Alice");
    const auto viewer = room->AddIncoming(ParticipantId("viewer"), "Viewer", false);
    thumbnails->SetDetached(true);
    thumbnails->Bind(room->GetParts(), nullptr);
    EXPECT_EQ(TileIds(), std::vector<QString>{alice->GetId()});
    ASSERT_EQ(thumbnails->GetTileCount(), 1);
    EXPECT_TRUE(thumbnails->GetTiles().front()->IsDetached());

    // The ordering handler tells of these changes after the current event.
    viewer->SetIsPublisher(true);
    EXPECT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; })) << "a viewer who starts publishing gets a cell";
    alice->SetPoppedOut(true);
    EXPECT_TRUE(WaitFor([&] { return TileIds() == std::vector<QString>{viewer->GetId()}; }));
    alice->SetPoppedOut(false);
    EXPECT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }));
}

// A screen prepared during the join: its tiles are made in slices as the room's streams are listed, and
// when the screen is shown those very tiles are the grid, one per stream still listed; a stream gone
// meanwhile leaves nothing behind, whether its tile was finished or still underway.
TEST_F(ThumbnailsControllerTest, TilesMadeAheadAreTheOnesShownForTheStreamsStillListed)
{
    GUI::SlicedIncubationController slices;
    engine.setIncubationController(&slices);
    room->AddIncoming(ParticipantId("alice"), "Alice");
    room->AddIncoming(ParticipantId("bob"), "Bob");
    thumbnails->Bind(room->GetParts(), nullptr, ThumbnailsController::TileMaking::InSlices);
    EXPECT_EQ(thumbnails->GetTileCount(), 0) << "no tile is made whole while the screen is prepared";
    EXPECT_EQ(thumbnails->GetTilesUnderway(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000));
    EXPECT_EQ(thumbnails->GetTilesUnderway(), 0);
    EXPECT_EQ(TileIds(), OrderIds());
    std::map<QString, QPointer<StreamController>> ahead;
    for (auto* tile : thumbnails->GetTiles())
        ahead[tile->GetStreamIdAsQString()] = tile;

    // Bob leaves with his tile made; Carol comes and goes while hers is underway; Dave comes to stay.
    room->RemoveStream(ParticipantId("bob"));
    room->AddIncoming(ParticipantId("carol"), "Carol");
    room->AddIncoming(ParticipantId("dave"), "Dave");
    EXPECT_EQ(thumbnails->GetTilesUnderway(), 2);
    room->RemoveStream(ParticipantId("carol"));
    EXPECT_EQ(thumbnails->GetTilesUnderway(), 1);

    // Shown: Dave's tile is finished at once, Alice's is the one made ahead.
    thumbnails->Bind(room->GetParts(), nullptr);
    EXPECT_EQ(thumbnails->GetTilesUnderway(), 0);
    EXPECT_EQ(TileIds(), OrderIds());
    auto shown = TileIds();
    std::sort(shown.begin(), shown.end());
    auto listed = std::vector<QString>{QString::fromStdString(ParticipantId("alice")),
                                       QString::fromStdString(ParticipantId("dave"))};
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(shown, listed);
    const QString alice = QString::fromStdString(ParticipantId("alice"));
    ASSERT_FALSE(ahead[alice].isNull());
    EXPECT_EQ(thumbnails->GetStreamController(ParticipantId("alice")), ahead[alice].data());
    // Shown as the room's screen is: the stage follows the room, whose publishers it counts.
    screen->setVisible(true);
    auto* stage = screen->findChild<MainViewerLayoutController*>(u"mainViewerLayoutController"_qs);
    ASSERT_NE(stage, nullptr);
    stage->Init(room);
    for (auto* tile : thumbnails->GetTiles()) {
        EXPECT_TRUE(tile->isVisible());
        EXPECT_EQ(tile->parentItem(), thumbnails->findChild<QQuickItem*>(u"thumbnailsWrapper"_qs));
        EXPECT_GT(tile->width(), 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(thumbnails->findChildren<StreamController*>().size(), 2) << "a left stream's tile outlived it";

    // Dave leaves after the screen is shown: as before, his tile goes at once.
    room->RemoveStream(ParticipantId("dave"));
    EXPECT_EQ(thumbnails->GetTileCount(), 1);
    engine.setIncubationController(nullptr);
}

// Drawing and dragging never share a tile: while the draw panel is open the tiles take strokes and
// do not move, a tile made meanwhile included; closed, they move again and take no strokes.
TEST_F(ThumbnailsControllerTest, WhileDrawingNoTileIsDragged)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    // A strip: the stage's grid is never reordered by hand.
    thumbnails->SetThumbnailsLayout(ThumbnailsLayout::Horizontal);
    thumbnails->SetAttachedGridView(false);
    thumbnails->Bind(room->GetParts(), nullptr);
    thumbnails->SetDrawMode(true);
    room->AddIncoming(ParticipantId("bob"), "Bob");
    ASSERT_EQ(thumbnails->GetTileCount(), 2);
    for (auto* tile : thumbnails->GetTiles()) {
        SCOPED_TRACE(tile->GetStreamIdAsQString().toStdString());
        EXPECT_TRUE(tile->IsDrawingEnabled());
        EXPECT_FALSE(tile->IsDragEnabled());
    }
    thumbnails->SetDrawMode(false);
    for (auto* tile : thumbnails->GetTiles()) {
        SCOPED_TRACE(tile->GetStreamIdAsQString().toStdString());
        EXPECT_FALSE(tile->IsDrawingEnabled());
        EXPECT_TRUE(tile->IsDragEnabled());
    }
}

// A recording room's view hands its mode to every tile, made before or after it is set, and takes it back.
TEST_F(ThumbnailsControllerTest, ARecordingViewHandsItsModeToEveryTile)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    thumbnails->Bind(room->GetParts(), nullptr);
    thumbnails->SetRecordingMode(true);
    room->AddIncoming(ParticipantId("bob"), "Bob");
    ASSERT_EQ(thumbnails->GetTileCount(), 2);
    for (bool recording : {true, false}) {
        thumbnails->SetRecordingMode(recording);
        for (auto* tile : thumbnails->GetTiles()) {
            SCOPED_TRACE(tile->GetStreamIdAsQString().toStdString());
            EXPECT_EQ(tile->property("isRecordingMode").toBool(), recording);
        }
    }
}

// With the stage shown, the room's primary stream is drawn large under a row of the other tiles; with
// no primary, a primary without a tile or the stage not shown, the tiles are an even grid.
TEST_F(ThumbnailsControllerTest, TheStagedStreamTakesTheLargeAreaUnderTheOthers)
{
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob"), carol = ParticipantId("carol");
    for (const auto& id : {alice, bob, carol})
        room->AddIncoming(id, "Someone");
    thumbnails->Bind(room->GetParts(), nullptr);
    const auto before = OrderIds();
    // Every tile is shown, so a speaker is always in view and the order stays.
    room->GetStreamsOrderingHandler()->OnActiveSpeakerChanged(before.back().toStdString(), {});
    EXPECT_EQ(OrderIds(), before);

    struct Case {
        const char* name;
        std::string primary;
        bool showsStage;
        std::string staged;
    } cases[] = {
        {"no primary", "", true, ""},
        {"bob is primary", bob, true, bob},
        {"carol is primary", carol, true, carol},
        {"a primary without a tile", ParticipantId("zed"), true, ""},
        {"the stage not shown", bob, false, ""},
        {"shown again", bob, true, bob},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->primaryStream = c.primary;
        Q_EMIT room->PrimaryStreamChanged(c.primary, {});
        thumbnails->SetShowsStage(c.showsStage);
        EXPECT_EQ(thumbnails->GetStagedStream().toStdString(), c.staged);
        const auto tiles = thumbnails->GetTiles();
        ASSERT_EQ(tiles.size(), 3u);
        if (c.staged.empty()) {
            for (auto* tile : tiles) {
                EXPECT_EQ(tile->size(), tiles.front()->size());
            }
            continue;
        }
        StreamController* staged = thumbnails->GetStreamController(c.staged);
        ASSERT_TRUE(staged);
        for (auto* tile : tiles) {
            if (tile == staged)
                continue;
            EXPECT_LE(tile->y() + tile->height(), staged->y()) << "the others above the stage";
            EXPECT_GT(staged->width(), 2 * tile->width());
        }
        EXPECT_LE(staged->y() + staged->height(), thumbnails->height());
    }
}

TEST_F(ThumbnailsControllerTest, ADragOverAnotherMovesTheDraggedStreamToItsPlace)
{
    room->AddIncoming(ParticipantId("alice"), "Alice");
    room->AddIncoming(ParticipantId("bob"), "Bob");
    room->AddIncoming(ParticipantId("carol"), "Carol");
    thumbnails->Bind(room->GetParts(), nullptr);
    const auto before = TileIds();
    ASSERT_EQ(before.size(), 3u);
    const auto tiles = thumbnails->GetTiles();
    const QPointF firstPlace = tiles[0]->position();
    // The last tile over the first; over itself, or a drag without a source, nothing moves.
    Q_EMIT tiles[2]->dragEnteredItem(before[2], before[2]);
    Q_EMIT tiles[0]->dragEnteredItem(before[0], QString());
    EXPECT_EQ(TileIds(), before);
    Q_EMIT tiles[0]->dragEnteredItem(before[0], before[2]);
    EXPECT_EQ(TileIds(), (std::vector<QString>{before[2], before[0], before[1]}));
    EXPECT_EQ(TileIds(), OrderIds());
    // Dropped, and a drop moves nothing more: it lands in its new place.
    Q_EMIT tiles[0]->dragExitedItem(before[0], before[2]);
    EXPECT_EQ(TileIds(), (std::vector<QString>{before[2], before[0], before[1]}));
    EXPECT_EQ(tiles[2]->position(), firstPlace);
}

TEST_F(ThumbnailsControllerTest, TheRoomsMetadataRequestIsAnsweredWithEachTilesRecord)
{
    const std::string alice = ParticipantId("alice");
    const std::string bob = ParticipantId("bob");
    room->AddIncoming(alice, "Alice")->SetSourceFrameRate(25);
    room->AddIncoming(bob, "Bob")->SetSourceFrameRate(50);
    thumbnails->Bind(room->GetParts(), nullptr);
    const auto manager = room->GetVideoFrameMetadataManager();
    ASSERT_TRUE(manager);

    // Handlers of another view (a popped-out window's, say): the grid answers only for its tiles.
    const auto forAlice = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    const auto forBob = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    const auto forNobody = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    Q_EMIT manager->MetadataUpdateRequested(
        {{alice, forAlice}, {bob, nullptr}, {bob, forBob}, {ParticipantId("carol"), forNobody}});
    ASSERT_TRUE(forAlice->GetMetadata());
    EXPECT_EQ(*forAlice->GetMetadata(), thumbnails->GetStreamController(alice)->GetVideoPresentationMetadata());
    EXPECT_EQ(forAlice->GetMetadata()->sourceFrameRate, 25.0f);
    ASSERT_TRUE(forBob->GetMetadata());
    EXPECT_EQ(forBob->GetMetadata()->sourceFrameRate, 50.0f);
    EXPECT_FALSE(forNobody->GetMetadata());

    // The manager's own request, once a handler is registered with it.
    const auto registered = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    manager->AddHandler(bob, registered);
    ASSERT_TRUE(QTest::qWaitFor([&] { return registered->GetMetadata().has_value(); }, 10000));
    EXPECT_EQ(registered->GetMetadata()->sourceFrameRate, 50.0f);
    manager->RemoveHandler(bob, registered);

    // Unbound, the grid answers no more.
    thumbnails->Bind(nullptr, nullptr);
    const auto late = std::make_shared<VideoFrameMetadataHandler>(nullptr);
    Q_EMIT manager->MetadataUpdateRequested({{alice, late}});
    EXPECT_FALSE(late->GetMetadata());
}

} // namespace

namespace {

// A remote tile that stops showing video keeps receiving it for a while (shortened here): shown again
// meanwhile, nothing stops; left hidden, reception stops and resumes when it shows. The primary stream
// is received while hidden; the local camera's tile never has its reception switched here.
TEST_F(ThumbnailsControllerTest, AHiddenTileStopsReceivingOnlyAfterTheDelay)
{
    const std::string alice = ParticipantId("alice");
    room->AddIncoming(alice, "Alice");
    thumbnails->SetUnsubscribeDelayForTesting(300);
    thumbnails->Bind(room->GetParts(), nullptr);
    StreamController* tile = thumbnails->GetStreamController(alice);
    ASSERT_NE(tile, nullptr);
    const auto item = room->GetStream(alice);
    const auto receiving = [&] { return item->GetConfiguredVideoComponent().value_or(true); };

    tile->SetVideoVisible(false);
    EXPECT_TRUE(receiving());
    QTest::qWait(50);
    tile->SetVideoVisible(true);
    EXPECT_TRUE(receiving());
    QTest::qWait(600);
    EXPECT_TRUE(receiving()) << "shown again before the delay ran out";

    tile->SetVideoVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !receiving(); }, 5000));
    tile->SetVideoVisible(true);
    EXPECT_TRUE(receiving());

    // Hidden while primary: still received; no longer primary, it stops after the delay.
    room->primaryStream = alice;
    Q_EMIT room->PrimaryStreamChanged(alice, "");
    QCoreApplication::processEvents();
    tile->SetVideoVisible(false);
    QTest::qWait(600);
    EXPECT_TRUE(receiving());
    room->primaryStream.clear();
    Q_EMIT room->PrimaryStreamChanged("", alice);
    // Off the stage its tile is laid out in the strip and shows again; hidden there, it stops.
    EXPECT_TRUE(WaitFor([&] { return tile->IsVideoVisible(); }));
    EXPECT_TRUE(receiving());
    tile->SetVideoVisible(false);
    EXPECT_TRUE(WaitFor([&] { return !receiving(); }, 5000));
}

// The strip goes (the detached window closed) while a hidden tile's stop waits: the stop is made then.
TEST_F(ThumbnailsControllerTest, AStopStillWaitingIsMadeWhenTheStripGoes)
{
    const std::string alice = ParticipantId("alice");
    room->AddIncoming(alice, "Alice");
    thumbnails->SetUnsubscribeDelayForTesting(60'000);
    thumbnails->Bind(room->GetParts(), nullptr);
    StreamController* tile = thumbnails->GetStreamController(alice);
    ASSERT_NE(tile, nullptr);
    const auto item = room->GetStream(alice);
    tile->SetVideoVisible(false);
    EXPECT_TRUE(item->GetConfiguredVideoComponent().value_or(true));
    screen.reset();
    EXPECT_EQ(item->GetConfiguredVideoComponent(), std::optional<bool>(false));
}

} // namespace
