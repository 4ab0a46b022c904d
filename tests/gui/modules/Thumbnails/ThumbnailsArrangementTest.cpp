// Where the thumbnails view puts its tiles, for the stage's grid, the strip and the detached window's
// grid: column and row counts, tile size, each cell, the overflow tile and its number, the content
// size and the scroll bars.
#include <gtest/gtest.h>

#include "modules/Thumbnails/ThumbnailsArrangement.h"

namespace {

using Layout = ThumbnailsLayout;

struct Case {
    const char* what;
    ThumbnailsArrangementInput input;
    int columns, rows, shown;
    QSize tile;
    // The cells checked: index into the shown tiles, and where it lies.
    std::vector<std::pair<int, QPoint>> cells;
    int overflow; // 0: no overflow tile
    QPoint overflowCell;
};

TEST(ThumbnailsArrangementTest, TilesCellsAndOverflow)
{
    const Case cases[] = {
        {"stage grid, 10 of at most 25",
         {Layout::Grid, true, 10, 1280, 720, 20, 25},
         4, 3, 10, {300, 169},
         {{0, {10, 87}}, {3, {970, 87}}, {4, {10, 276}}, {8, {330, 465}}, {9, {650, 465}}},
         0, {}},
        {"stage grid, 20 of at most 9",
         {Layout::Grid, true, 20, 1280, 720, 20, 9},
         3, 3, 8, {391, 220}, {}, 12, {0, 0}},
        {"stage grid, 20 without a maximum",
         {Layout::Grid, true, 20, 1280, 720, 20, 0},
         2, 2, 3, {604, 340}, {}, 17, {0, 0}},
        {"stage grid, 5 without a maximum",
         {Layout::Grid, true, 5, 1280, 720, 20, 0},
         2, 2, 3, {604, 340}, {}, 2, {0, 0}},
        // A maximum of 10 allows a 4 x 4 grid.
        {"stage grid, 12 of at most 10",
         {Layout::Grid, true, 12, 1280, 720, 20, 10},
         4, 3, 12, {300, 169}, {}, 0, {}},
        {"strip, 3 tiles",
         {Layout::Horizontal, false, 3, 1000, 160, 6, 0},
         3, 1, 3, {213, 160}, {{0, {175, 0}}, {1, {394, 0}}, {2, {613, 0}}}, 0, {}},
        {"strip wider than the view",
         {Layout::Horizontal, false, 6, 1000, 160, 6, 0},
         6, 1, 6, {213, 160}, {{0, {0, 0}}, {5, {1095, 0}}}, 0, {}},
        {"detached grid, 7 tiles",
         {Layout::Grid, false, 7, 700, 500, 6, 0},
         3, 3, 7, {213, 160}, {{6, {244, 336}}}, 0, {}},
        {"detached grid, 1 tile", {Layout::Grid, false, 1, 700, 500, 6, 0}, 1, 1, 1, {}, {}, 0, {}},
        {"detached grid, 5 tiles", {Layout::Grid, false, 5, 700, 500, 6, 0}, 2, 3, 5, {}, {}, 0, {}},
        {"detached grid, 6 tiles", {Layout::Grid, false, 6, 700, 500, 6, 0}, 3, 2, 6, {}, {}, 0, {}},
        // A view of no size still has one column and one row of minimum tiles.
        {"stage grid of no size", {Layout::Grid, true, 3, 0, 0, 0, 25}, 1, 1, 0, {213, 120}, {}, 3, {0, 0}},
    };
    for (const Case& c : cases) {
        const ThumbnailsArrangement got = ThumbnailsArrangement::Compute(c.input);
        EXPECT_EQ(got.columns, c.columns) << c.what;
        EXPECT_EQ(got.rows, c.rows) << c.what;
        EXPECT_EQ(got.thumbsToShow, c.shown) << c.what;
        EXPECT_EQ(int(got.cells.size()), c.shown) << c.what;
        if (!c.tile.isEmpty()) {
            EXPECT_EQ(got.tileSize, c.tile) << c.what;
        }
        for (const auto& [index, cell] : c.cells) {
            ASSERT_LT(index, int(got.cells.size())) << c.what;
            EXPECT_EQ(got.cells[index], cell) << c.what << " tile " << index;
        }
        EXPECT_EQ(got.overflowVisible, c.overflow > 0) << c.what;
        if (c.overflow > 0) {
            EXPECT_EQ(got.overflowCount, c.overflow) << c.what;
        }
    }
}

TEST(ThumbnailsArrangementTest, TheOverflowTileTakesTheCellAfterTheLastShown)
{
    const auto got = ThumbnailsArrangement::Compute({Layout::Grid, true, 20, 1280, 720, 20, 9});
    // Row 2, column 2 of the 3 x 3 cells, the row beside it holding tiles 6 and 7.
    EXPECT_EQ(got.cells[6].y(), got.overflowCell.y());
    EXPECT_EQ(got.overflowCell.x(), got.cells[2].x());
    EXPECT_EQ(got.overflowCell.y(), got.cells[0].y() + 2 * (220 + 20));
}

TEST(ThumbnailsArrangementTest, ContentSizeScrollBarsAndMinimum)
{
    const auto strip = ThumbnailsArrangement::Compute({Layout::Horizontal, false, 6, 1000, 160, 6, 0});
    EXPECT_EQ(strip.contentSize, QSize(1095 + 213, 160));
    EXPECT_TRUE(strip.horizontalBarShown);
    EXPECT_FALSE(strip.verticalBarShown);
    // The shown bar takes room inside the view unless it hangs below.
    EXPECT_EQ(strip.minContentSize, QSize(6 * 213 + 5 * 6, 160 + 12));
    ThumbnailsArrangementInput hanging{Layout::Horizontal, false, 6, 1000, 160, 6, 0, true};
    EXPECT_EQ(ThumbnailsArrangement::Compute(hanging).minContentSize, QSize(6 * 213 + 5 * 6, 160));

    const auto fits = ThumbnailsArrangement::Compute({Layout::Horizontal, false, 3, 1000, 160, 6, 0});
    EXPECT_FALSE(fits.horizontalBarShown);

    const auto column = ThumbnailsArrangement::Compute({Layout::Vertical, false, 4, 213, 300, 6, 0});
    EXPECT_EQ(column.columns, 1);
    EXPECT_EQ(column.rows, 4);
    EXPECT_EQ(column.tileSize, QSize(213, 160));
    EXPECT_TRUE(column.verticalBarShown);
    EXPECT_FALSE(column.horizontalBarShown);
    EXPECT_EQ(column.minContentSize.width(), 213 + 12);

    const auto detached = ThumbnailsArrangement::Compute({Layout::Grid, false, 7, 700, 500, 6, 0});
    EXPECT_EQ(detached.maxContentHeight, 480);
    EXPECT_FALSE(detached.thumbRatioLarge);
    EXPECT_EQ(ThumbnailsArrangement::Compute({Layout::Grid, false, 2, 700, 500, 6, 0}).maxContentHeight, 160);
    EXPECT_TRUE(ThumbnailsArrangement::Compute({Layout::Grid, true, 2, 700, 500, 6, 0}).thumbRatioLarge);

    const auto none = ThumbnailsArrangement::Compute({Layout::Grid, true, 0, 1280, 720, 20, 25});
    EXPECT_EQ(none.columns, 0);
    EXPECT_TRUE(none.cells.empty());
}

} // namespace
