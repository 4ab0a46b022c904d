/*
 * Tries each possible column count, keeps the one whose cells leave room for the widest tile, then
 * lays out equal tiles from that choice. Nothing is kept between calls, so the result depends on
 * the arguments alone.
 */
#include "modules/Thumbnails/ThumbnailGrid.h"

#include <algorithm>
#include <cmath>

ThumbnailGrid ThumbnailGrid::Compute(int count, const QSizeF& area, double spacing, double aspectRatio)
{
    ThumbnailGrid grid;
    // An empty result has no tiles and 0 columns, so callers must check before reading the first
    // tile.
    if (count <= 0 || area.width() <= 0 || area.height() <= 0 || aspectRatio <= 0) {
        return grid;
    }
    double bestWidth = -1;
    for (int columns = 1; columns <= count; ++columns) {
        const int rows = (count + columns - 1) / columns;
        const double cellWidth = (area.width() - spacing * (columns - 1)) / columns;
        const double cellHeight = (area.height() - spacing * (rows - 1)) / rows;
        const double width = std::min(cellWidth, cellHeight * aspectRatio);
        // A tie keeps the smaller column count. Three 16:9 tiles in 1000 x 200 with spacing 10 get
        // widths of about 107, 169 and 327, so three columns win.
        if (width > bestWidth) {
            bestWidth = width;
            grid.columns = columns;
            grid.rows = rows;
        }
    }
    const double width = std::max(0.0, std::floor(bestWidth));
    const double height = std::floor(width / aspectRatio);
    grid.tileSize = QSizeF(width, height);
    const double gridHeight = grid.rows * height + (grid.rows - 1) * spacing;
    const double top = std::floor((area.height() - gridHeight) / 2);
    for (int index = 0; index < count; ++index) {
        const int row = index / grid.columns;
        const int column = index % grid.columns;
        // Five tiles in three columns leave 5 - 3 = 2 for the second row.
        const int inRow = std::min(grid.columns, count - row * grid.columns);
        const double rowWidth = inRow * width + (inRow - 1) * spacing;
        const double left = std::floor((area.width() - rowWidth) / 2);
        grid.tiles.emplace_back(left + column * (width + spacing), top + row * (height + spacing), width, height);
    }
    return grid;
}
