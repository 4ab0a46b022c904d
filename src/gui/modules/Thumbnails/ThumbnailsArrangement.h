#pragma once

#include <QPoint>
#include <QSize>
#include <vector>

#include "modules/Room/ThumbnailsLayout.h"

// Where the thumbnails view puts its tiles: how many columns and rows, the tile size, each shown
// tile's cell, whether an overflow tile stands in for the tiles that do not fit (stage grid only),
// the content size and which scroll bars take room. One pass over the view's size and settings; the
// document applies the result.
struct ThumbnailsArrangementInput {
    ThumbnailsLayout layout = ThumbnailsLayout::Horizontal;
    // The stage's own grid (16:9 tiles, at most n x n cells) rather than the detached window's.
    bool attachedGrid = false;
    int count = 0;
    double width = 0;
    double height = 0;
    int spacing = 0;
    int maxThumbnails = 0;
    // The horizontal scroll bar hangs below the view instead of taking room inside it.
    bool scrollbarMargin = false;
};

struct ThumbnailsArrangement {
    static constexpr int kMinWidth = 213;
    static constexpr int kMinHeightWide = 120;
    static constexpr int kMinHeight = 160;
    static constexpr int kScrollbarReserve = 12;

    int columns = 0;
    int rows = 0;
    int thumbsToShow = 0;
    bool thumbRatioLarge = true;
    QSize tileSize;
    // Cells of tiles 0 to thumbsToShow - 1, in list order.
    std::vector<QPoint> cells;
    bool overflowVisible = false;
    // The number on the overflow tile: the tiles it stands for.
    int overflowCount = 0;
    QPoint overflowCell;
    QSize contentSize;
    bool horizontalBarShown = false;
    bool verticalBarShown = false;
    QSize minContentSize;
    // Detached grid: the height of at most three rows of minimum tiles.
    int maxContentHeight = 0;

    static ThumbnailsArrangement Compute(const ThumbnailsArrangementInput& input);
    bool operator==(const ThumbnailsArrangement&) const = default;
};
