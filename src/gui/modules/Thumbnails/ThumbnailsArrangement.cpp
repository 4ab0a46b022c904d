/*
 * Turns the view's size, tile count and layout into a complete arrangement in three steps. The
 * layout branch picks columns, rows, tile size and how many tiles are shown; the shared loop then
 * turns these into cells; the bar flags and minimum size come last because they need the extent
 * the loop measured. Tiles do not shrink below the minimum size, so the content can outgrow the
 * view.
 */
#include "modules/Thumbnails/ThumbnailsArrangement.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves go up, as the document's Math.round does.
int Round(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

int CeilDiv(int a, int b)
{
    return (a + b - 1) / b;
}

} // namespace

ThumbnailsArrangement ThumbnailsArrangement::Compute(const ThumbnailsArrangementInput& in)
{
    ThumbnailsArrangement out;
    const int n = in.count;
    // Without tiles the defaults stand: 0 columns and rows, no cells, and thumbRatioLarge still
    // true.
    if (n <= 0)
        return out;
    const double w = in.width, h = in.height;
    const int s = in.spacing;
    const bool grid = in.layout == ThumbnailsLayout::Grid;
    const bool attached = grid && in.attachedGrid;
    out.thumbRatioLarge = attached;
    const QSize minTile(kMinWidth, attached ? kMinHeightWide : kMinHeight);
    out.thumbsToShow = n;
    out.columns = 1;
    out.rows = 1;
    int tileWidth = 0, tileHeight = 0;

    if (in.layout == ThumbnailsLayout::Horizontal) {
        out.columns = n;
        // The strip's tiles share a width capped by what a 4:3 tile of the view's height allows.
        // With w 1000, h 200, s 8 and two tiles, maxW is about 258, half of it is 129, and the
        // minimum raises that to 213.
        const double maxW = std::max<double>(kMinWidth, std::min(w, h * 4.0 / 3.0) - s);
        tileWidth = static_cast<int>(std::min(maxW, std::max<double>(kMinWidth, std::floor(maxW / n))));
        tileHeight = Round(tileWidth * 3.0 / 4.0);
    } else if (in.layout == ThumbnailsLayout::Vertical) {
        out.rows = n;
        const double maxH = std::max<double>(kMinHeight, std::min(h, w * 3.0 / 4.0) - s);
        tileHeight = static_cast<int>(std::min(maxH, std::max<double>(kMinHeight, std::floor(maxH / n))));
        tileWidth = Round(tileHeight * 4.0 / 3.0);
    } else if (attached) {
        int order = 2;
        // Finds the smallest square that holds n, starting at 2 x 2 and stopped by maxThumbnails:
        // 7 tiles with a maximum of 9 give 3.
        while (n > order * order && order < std::sqrt(static_cast<double>(in.maxThumbnails)))
            ++order;
        // At least 1 even in a view smaller than one tile, since columns and rows are divisors
        // below.
        const int fitW = std::max(1, static_cast<int>(std::floor(w / (kMinWidth + s))));
        const int fitH = std::max(1, static_cast<int>(std::floor(h / (kMinHeightWide + s))));
        // The longer side is filled first, and the other gets just the lines the tiles still need.
        if (w >= h) {
            out.columns = std::min({order, fitW, n});
            out.rows = std::min({order, fitH, CeilDiv(n, out.columns)});
        } else {
            out.rows = std::min({order, fitH, n});
            out.columns = std::min({order, fitW, CeilDiv(n, out.rows)});
        }
        // The last cell is kept for the tile that stands for the rest.
        out.thumbsToShow = out.columns * out.rows < n ? out.columns * out.rows - 1 : n;
        const double tW = std::max<double>(kMinWidth, std::floor(w / out.columns) - s);
        const double tH = std::max<double>(kMinHeightWide, std::floor(h / out.rows) - s);
        // Whichever side is tighter sets both dimensions. At the 213 x 120 minimum, rounding gives
        // back exactly 213 x 120.
        tileWidth = Round(std::min(tW, tH * 16.0 / 9.0));
        tileHeight = Round(std::min(tH, tW * 9.0 / 16.0));
    } else {
        out.columns = n == 1 ? 1 : n < 6 ? 2 : 3;
        out.rows = CeilDiv(n, out.columns);
        const double tW = std::max<double>(kMinWidth, std::floor(w / out.columns) - s);
        const double tH = std::max<double>(kMinHeight, std::floor(h / out.rows) - s);
        tileWidth = Round(std::min(tW, tH * 4.0 / 3.0));
        tileHeight = Round(std::min(tH, tW * 3.0 / 4.0));
        out.maxContentHeight = std::max(kMinHeight, kMinHeight * std::min(3, out.rows));
    }
    out.tileSize = QSize(tileWidth, tileHeight);
    // Ten tiles in a 3 x 3 grid show 8 and count 2. In a single cell with several tiles,
    // thumbsToShow is 0 and the overflow tile takes that cell.
    out.overflowVisible = grid && out.thumbsToShow < n;
    out.overflowCount = n - out.thumbsToShow;

    // Each row is centred on its own, the block of rows in the view; content larger than the view
    // starts at 0 and scrolls.
    int right = 0, bottom = 0;
    const int cellsUsed = out.thumbsToShow + (out.overflowVisible ? 1 : 0);
    const double yOffset = std::max(0.0, (h - tileHeight * out.rows - std::max(0, out.rows - 1) * s) / 2);
    for (int r = 0; r < out.rows; ++r) {
        const int start = out.columns * r;
        if (start >= cellsUsed)
            break;
        const int inRow = std::min(out.columns, cellsUsed - start);
        const double xOffset = std::max(0.0, (w - tileWidth * inRow - std::max(0, inRow - 1) * s) / 2);
        for (int c = 0; c < inRow; ++c) {
            const QPoint cell(Round(xOffset + c * (tileWidth + s)), Round(yOffset + r * (tileHeight + s)));
            if (start + c < out.thumbsToShow)
                out.cells.push_back(cell);
            else
                out.overflowCell = cell;
            right = std::max(right, cell.x() + tileWidth);
            bottom = std::max(bottom, cell.y() + tileHeight);
        }
    }
    // Measured from the view's origin, so it includes the centring offset before the tiles but no
    // margin after them.
    out.contentSize = QSize(right, bottom);
    out.horizontalBarShown = w < right && in.layout != ThumbnailsLayout::Vertical;
    out.verticalBarShown = h < bottom && in.layout == ThumbnailsLayout::Vertical;
    // scrollbarMargin drops both reserves, the vertical bar's too.
    const int rightReserve = !in.scrollbarMargin && out.verticalBarShown ? kScrollbarReserve : 0;
    const int bottomReserve = !in.scrollbarMargin && out.horizontalBarShown ? kScrollbarReserve : 0;
    // Built from minimum tiles, not the current size: five detached grid tiles with spacing 8 and
    // no bar need 434 x 496.
    out.minContentSize = QSize(minTile.width() * out.columns + std::max(0, out.columns - 1) * s + rightReserve,
                               minTile.height() * out.rows + std::max(0, out.rows - 1) * s + bottomReserve);
    return out;
}
