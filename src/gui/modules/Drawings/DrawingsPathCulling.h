#pragma once

#include <vector>

#include <QPainterPath>
#include <QRectF>

class QPainter;

// What a painter is given of a pencil path. A received path may hold 20,000 points anywhere within
// ±100,000 units with a stroke 1,000 units wide; stroked whole, QPainter flattens and rasterises
// every curve at full length and takes minutes. Here the path is cut to the part that can reach the
// visible area, long curves are split until their pieces are small or out of sight, and the pieces
// are handed over in short runs. Within the visible area the result is the path's own stroke.
// What is painted is bounded: once the ink laid down (about length times width, thin and short
// pieces counted up) reaches a few times the visible area, the rest is left out; a path a hand drew,
// even of the most points, stays well within it.
struct DrawingsPathPieces {
    // Connected runs of at most kPiecesPerRun cubic pieces each.
    std::vector<QPainterPath> runs;
    int pieces = 0;
    double ink = 0;
    // The ink bound was reached: part of the path is not painted.
    bool cutShort = false;
};

namespace DrawingsPathCulling {

inline constexpr int kPiecesPerRun = 64;
// The ink allowed, in visible areas: enough to cover the picture this many times over.
inline constexpr double kInkBudgetInViews = 24;

// The pieces of path (drawing-canvas units) that a stroke of strokeWidth shows within view.
DrawingsPathPieces Cull(const QPainterPath& path, const QRectF& view, double strokeWidth);

// The part of the painter's device its current transformation and clip can reach, in user units.
QRectF VisibleArea(const QPainter& painter);

} // namespace DrawingsPathCulling
