#pragma once

#include <QRectF>
#include <QSizeF>
#include <vector>

// Where count tiles of one aspect ratio lie in an area: the column count that gives the largest tiles,
// rows filled left to right, the last row centred, the whole grid centred in the area.
struct ThumbnailGrid {
    int columns = 0;
    int rows = 0;
    QSizeF tileSize;
    std::vector<QRectF> tiles;

    static ThumbnailGrid Compute(int count, const QSizeF& area, double spacing, double aspectRatio = 16.0 / 9.0);
};
