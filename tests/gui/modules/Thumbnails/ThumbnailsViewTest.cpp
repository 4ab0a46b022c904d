// The thumbnails document on a test room's streams: the stage's grid gives its last cell to a tile that
// stands for the rest (their number and the first initials), tiles outside the part in view stop
// showing video, a drag reorders the tiles, says where to scroll and scrolls by the bar's step, the
// grid's large tiles are those the quality adapter is told of, and the header's actions reach the live
// room.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

class ThumbnailsViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        room->GetStreamsOrderingHandler()->SetMainViewerLayoutController(&layout);
        QQmlComponent component(&engine, QUrl(u"qrc:/halvoren/gui/components/Thumbnails/Thumbnails.qml"_qs));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        view.reset(qobject_cast<ThumbnailsController*>(component.create(engine.rootContext())));
        ASSERT_TRUE(view);
        wrapper = view->findChild<QQuickItem*>(u"thumbnailsWrapper"_qs);
        overflow = view->findChild<QQuickItem*>(u"overflowThumbnail"_qs);
        ASSERT_TRUE(wrapper && overflow);
    }

    // n people named "Person NN", in the viewer order.
    void AddPeople(int n)
    {
        for (int i = 0; i < n; ++i) {
            const QString name = QStringLiteral("Person %1").arg(QChar('a' + i));
            room->AddIncoming(ParticipantId("p" + std::to_string(100 + i)), name.toStdString());
        }
    }

    void Show(ThumbnailsLayout shape, bool attachedGrid, QSizeF size, int spacing, int maxCount)
    {
        layout.ForceMaxThumbnailsCount(maxCount);
        view->SetThumbnailsLayout(shape);
        view->SetAttachedGridView(attachedGrid);
        view->SetSpacing(spacing);
        view->setSize(size);
        view->Bind(room->GetParts(), nullptr);
    }

    QQmlEngine engine;
    MainViewerLayoutController layout;
    std::shared_ptr<TestRoom> room;
    std::unique_ptr<ThumbnailsController> view;
    QQuickItem* wrapper = nullptr;
    QQuickItem* overflow = nullptr;
};

// The stage's grid of 1280 x 720, 20 apart: tiles beyond its cells stand behind the last one.
TEST_F(ThumbnailsViewTest, TheOverflowTileStandsForTheTilesWithoutACell)
{
    struct Case {
        const char* name;
        int people;
        int maxCount;
        int shown;
        QSize tile;
        QPointF overflowAt;
        int hiddenCount;
    } cases[] = {
        {"20 people, at most 9: the last of 3 x 3 cells", 20, 9, 8, {391, 220}, {856, 0}, 12},
        {"20 people, no maximum: 2 x 2", 20, 0, 3, {604, 340}, {}, 17},
        {"5 people, no maximum", 5, 0, 3, {}, {}, 2},
        {"10 people, at most 25: all shown", 10, 25, 10, {300, 169}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        AddPeople(c.people);
        Show(ThumbnailsLayout::Grid, true, {1280, 720}, 20, c.maxCount);
        const auto tiles = view->GetTiles();
        ASSERT_EQ(tiles.size(), size_t(c.people));
        EXPECT_EQ(view->GetVisibleThumbnailsCount(), c.shown);
        EXPECT_EQ(view->IsOverflowVisible(), c.hiddenCount > 0);
        EXPECT_EQ(overflow->isVisible(), c.hiddenCount > 0);
        if (!c.tile.isEmpty()) {
            EXPECT_EQ(tiles[0]->size(), QSizeF(c.tile));
        }
        for (int i = 0; i < c.people; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tiles[i]->parentItem(), wrapper);
            EXPECT_EQ(tiles[i]->isVisible(), i < c.shown);
            EXPECT_EQ(tiles[i]->IsVideoVisible(), i < c.shown);
            // The stage's grid is not reordered by hand.
            EXPECT_FALSE(tiles[i]->IsDragEnabled());
        }
        if (c.hiddenCount == 0)
            continue;
        EXPECT_EQ(overflow->property("participants").toInt(), c.hiddenCount);
        EXPECT_EQ(overflow->size(), tiles[0]->size());
        if (!c.overflowAt.isNull()) {
            EXPECT_EQ(overflow->x(), c.overflowAt.x());
        }
        // The first two or three left out, by their initials; the third avatar only with three or more.
        EXPECT_EQ(overflow->property("firstIntials").toString(), tiles[c.shown]->GetUserNameInitials());
        EXPECT_EQ(overflow->property("secondInitials").toString(), tiles[c.shown + 1]->GetUserNameInitials());
        const QString third = c.hiddenCount > 2 ? tiles[c.shown + 2]->GetUserNameInitials() : QString();
        EXPECT_EQ(overflow->property("thirdInitials").toString(), third);
        auto* thirdAvatar = overflow->findChild<QQuickItem*>(u"thirdAvatar"_qs);
        ASSERT_TRUE(thirdAvatar);
        EXPECT_EQ(thirdAvatar->isVisible(), c.hiddenCount > 2);
        EXPECT_NE(tiles[c.shown]->GetUserNameInitials(), tiles[c.shown + 1]->GetUserNameInitials());
    }
}

// Every tile, also one made later, has the view's background behind its corners, and follows a change.
TEST_F(ThumbnailsViewTest, TilesTakeTheViewsBackground)
{
    AddPeople(2);
    EXPECT_EQ(view->GetBackgroundColor(), QColor(Qt::transparent));
    view->SetBackgroundColor(QColor(0x1f, 0x1f, 0x1f));
    Show(ThumbnailsLayout::Horizontal, false, {1000, 160}, 6, 9);
    room->AddIncoming(ParticipantId("late"), "Late");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->GetTileCount() == 3; }));
    for (auto* tile : view->GetTiles())
        EXPECT_EQ(tile->GetBackgroundColor(), QColor(0x1f, 0x1f, 0x1f)) << tile->GetStreamIdAsQString().toStdString();
    QSignalSpy changed(view.get(), &ThumbnailsController::backgroundColorChanged);
    view->SetBackgroundColor(Qt::black);
    view->SetBackgroundColor(Qt::black);
    EXPECT_EQ(changed.count(), 1);
    for (auto* tile : view->GetTiles())
        EXPECT_EQ(tile->GetBackgroundColor(), QColor(Qt::black));
}

// A strip wider than the view: the tiles past its edge show no video until scrolled to; with frames
// not to be received, none does.
TEST_F(ThumbnailsViewTest, OnlyTilesInViewShowVideo)
{
    AddPeople(6);
    Show(ThumbnailsLayout::Horizontal, false, {1000, 160}, 6, 9);
    const auto tiles = view->GetTiles();
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_EQ(view->GetContentWidth(), 6 * 213 + 5 * 6);
    EXPECT_TRUE(view->IsHorizontalBarShown());
    const auto showing = [&] {
        std::vector<bool> shown;
        for (auto* tile : tiles)
            shown.push_back(tile->IsVideoVisible() && tile->isVisible());
        return shown;
    };
    EXPECT_EQ(showing(), (std::vector<bool>{true, true, true, true, true, false}));
    // Every tile of a strip except the local camera's may be dragged, along the strip only.
    EXPECT_TRUE(tiles[1]->IsDragEnabled());
    EXPECT_EQ(tiles[1]->GetDragAxis(), 1);

    view->SetViewportX(308);
    EXPECT_EQ(showing(), (std::vector<bool>{false, true, true, true, true, true}));
    // Touching edges do not count: tile 0 ends at 213.
    view->SetViewportX(213);
    EXPECT_EQ(showing(), (std::vector<bool>{false, true, true, true, true, true}));
    view->SetViewportX(212);
    EXPECT_EQ(showing(), (std::vector<bool>(6, true)));

    view->SetCanReceiveFrames(false);
    EXPECT_EQ(showing(), (std::vector<bool>(6, false)));
    view->SetCanReceiveFrames(true);
    EXPECT_EQ(showing(), (std::vector<bool>(6, true)));
}

TEST(ThumbnailsDragging, IndicesOfTheTileToScrollTo)
{
    const std::vector<std::string> order = {"a", "b", "c", "d"};
    struct Case {
        const char* name;
        std::string target;
        std::string dragged;
        std::pair<int, int> indices;
    } cases[] = {
        {"drag start or end: the dragged tile twice", "", "b", {1, 1}},
        {"moved right past b: the tile after it", "b", "c", {3, 2}},
        {"moved left past c: the tile before it", "c", "b", {0, 1}},
        {"into the first place: before the list, ignored by the view", "b", "a", {-1, 0}},
        {"an ID not in the list counts as the first", "zed", "c", {4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ThumbnailsController::DraggingIndices(order, c.target, c.dragged), c.indices);
    }
}

// Over another tile the dragged one takes its place at once and the view hears where to scroll; a
// drag's start names the dragged tile alone; leaving puts every tile back in its cell.
TEST_F(ThumbnailsViewTest, ADragOverATileTakesItsPlace)
{
    AddPeople(3);
    Show(ThumbnailsLayout::Horizontal, false, {1000, 160}, 6, 9);
    auto tiles = view->GetTiles();
    ASSERT_EQ(tiles.size(), 3u);
    const QString a = tiles[0]->GetStreamIdAsQString(), b = tiles[1]->GetStreamIdAsQString(),
                  c = tiles[2]->GetStreamIdAsQString();
    QSignalSpy updates(view.get(), &ThumbnailsController::draggingUpdated);

    tiles[2]->SetDragging(true);
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.takeFirst(), (QVariantList{2, 2}));
    // The last tile dragged over the middle one takes its place; the view is to scroll to the tile
    // before it, the next one on its way.
    Q_EMIT tiles[1]->dragEnteredItem(b, c);
    std::vector<QString> ids;
    for (auto* tile : view->GetTiles())
        ids.push_back(tile->GetStreamIdAsQString());
    EXPECT_EQ(ids, (std::vector<QString>{a, c, b}));
    ASSERT_EQ(updates.count(), 1);
    EXPECT_EQ(updates.takeFirst(), (QVariantList{0, 1}));
    // Her own drop area, or a drag with no source, moves nothing.
    Q_EMIT tiles[2]->dragEnteredItem(c, c);
    Q_EMIT tiles[0]->dragEnteredItem(a, QString());
    ids.clear();
    for (auto* tile : view->GetTiles())
        ids.push_back(tile->GetStreamIdAsQString());
    EXPECT_EQ(ids, (std::vector<QString>{a, c, b}));

    tiles[2]->SetDragging(false);
    tiles[2]->setPosition({500, 40});
    Q_EMIT tiles[2]->dragExitedItem(c, c);
    EXPECT_EQ(tiles[2]->position(), view->GetTiles()[1]->position());
    EXPECT_EQ(tiles[2]->position(), QPointF(394, 0));
}

// A drag towards a tile beyond the view scrolls the strip by the step of its scroll bar: the distance
// to bring the tile in, scaled by the share of the strip out of view.
TEST_F(ThumbnailsViewTest, ADragScrollsByTheBarsStep)
{
    AddPeople(6);
    Show(ThumbnailsLayout::Horizontal, false, {1000, 160}, 6, 9);
    auto* flickable = view->findChild<QQuickItem*>(u"thumbnailsFlickable"_qs);
    ASSERT_NE(flickable, nullptr);
    ASSERT_EQ(view->GetContentWidth(), 1308);
    // The last tile (at 5 x 219) lies past the part in view, which leaves a tile's width at each edge.
    const double distance = (1000 - 213) - (5 * 219 + 213);
    const double step = -distance * (1 - 1000.0 / 1308);
    Q_EMIT view->draggingUpdated(5, 4);
    EXPECT_TRUE(WaitFor([&] { return std::abs(flickable->property("contentX").toDouble() - step) < 0.5; }, 5000))
        << flickable->property("contentX").toDouble() << " for " << step;
    // The strip's scroll view controller has the offset the strip scrolled to.
    auto* scroll = view->findChild<QQuickItem*>(u"scrollViewController"_qs);
    ASSERT_NE(scroll, nullptr);
    EXPECT_DOUBLE_EQ(scroll->property("horizontalOffset").toDouble(), flickable->property("contentX").toDouble());
    EXPECT_DOUBLE_EQ(scroll->property("verticalOffset").toDouble(), 0.0);
}

// In the grid, a tile shown taller than the adapter's reduced picture by a quarter (240 x 1.25 = 300)
// is one the quality adapter is told of; smaller tiles, or any in a strip, are not.
TEST_F(ThumbnailsViewTest, TheGridsLargeTilesAreTheVisibleGridThumbnails)
{
    room->SetUpLocalParticipantStreamProcessing();
    ASSERT_TRUE(room->GetVideoQualityAdapter());
    AddPeople(2);
    QSignalSpy told(view.get(), &ThumbnailsController::visibleGridThumbnailsChanged);
    Show(ThumbnailsLayout::Grid, true, {1280, 720}, 20, 9);
    std::vector<std::string> both;
    for (auto* tile : view->GetTiles()) {
        EXPECT_GT(tile->height(), 300);
        both.push_back(tile->GetStreamIdAsQString().toStdString());
    }
    std::sort(both.begin(), both.end());
    EXPECT_EQ(view->GetVisibleGridThumbnails(), both);
    EXPECT_GE(told.count(), 1);

    // A narrower grid: tiles 300 high at most are not large.
    view->setSize({1000, 720});
    for (auto* tile : view->GetTiles())
        EXPECT_LE(tile->height(), 300);
    EXPECT_TRUE(view->GetVisibleGridThumbnails().empty());
    view->setSize({1280, 720});
    EXPECT_EQ(view->GetVisibleGridThumbnails(), both);

    // A strip has none.
    view->SetThumbnailsLayout(ThumbnailsLayout::Horizontal);
    EXPECT_TRUE(view->GetVisibleGridThumbnails().empty());
}

} // namespace
