#include "modules/Drawings/DrawingsPathCulling.h"

#include <algorithm>
#include <array>

#include <QLineF>
#include <QPaintDevice>
#include <QPainter>

namespace {

// Pieces longer than this share of the visible area's larger side are split further.
constexpr double kPieceShareOfView = 0.25;
// Splitting stops here whatever the piece's size; 2^-32 of any accepted curve is far below a pixel.
constexpr int kMaxDepth = 32;
// What a piece costs the painter grows with its length even for the thinnest stroke (its edges and
// round joins), and every piece costs something however short: a piece counts as at least this wide
// and this much longer than it is, and its round join with a share of the width's square.
constexpr double kThinWidth = 48;
constexpr double kPieceLength = 8;
constexpr double kCapShare = 0.1;
// Two pieces for every point a received path may hold.
constexpr int kMaxPieces = 40000;

struct Cubic {
    QPointF p0, c1, c2, p1;
};

double Length(const Cubic& c)
{
    return QLineF(c.p0, c.c1).length() + QLineF(c.c1, c.c2).length() + QLineF(c.c2, c.p1).length();
}

std::array<Cubic, 2> Split(const Cubic& c)
{
    const QPointF a = (c.p0 + c.c1) / 2, b = (c.c1 + c.c2) / 2, d = (c.c2 + c.p1) / 2;
    const QPointF ab = (a + b) / 2, bd = (b + d) / 2;
    const QPointF middle = (ab + bd) / 2;
    return {Cubic{c.p0, a, ab, middle}, Cubic{middle, bd, d, c.p1}};
}

// The curve lies within its control points' hull, so within their bounds. Bounds of a straight
// piece may have no width or height, which QRectF::intersects would count as no overlap.
bool MayReach(const Cubic& c, const QRectF& area, double& largestSide)
{
    const double left = std::min({c.p0.x(), c.c1.x(), c.c2.x(), c.p1.x()});
    const double right = std::max({c.p0.x(), c.c1.x(), c.c2.x(), c.p1.x()});
    const double top = std::min({c.p0.y(), c.c1.y(), c.c2.y(), c.p1.y()});
    const double bottom = std::max({c.p0.y(), c.c1.y(), c.c2.y(), c.p1.y()});
    largestSide = std::max(right - left, bottom - top);
    return left <= area.right() && right >= area.left() && top <= area.bottom() && bottom >= area.top();
}

class Collector {
public:
    Collector(const QRectF& view, double strokeWidth)
        : width_(strokeWidth),
          // A stroke reaches half its width beyond the curve; a little more for antialiasing.
          reach_(view.adjusted(-strokeWidth / 2 - 2, -strokeWidth / 2 - 2, strokeWidth / 2 + 2, strokeWidth / 2 + 2)),
          maxSide_(std::max(view.width(), view.height()) * kPieceShareOfView),
          budget_(DrawingsPathCulling::kInkBudgetInViews * view.width() * view.height())
    {
    }

    void Add(const Cubic& c, int depth = 0)
    {
        if (result_.cutShort)
            return;
        double side = 0;
        if (!MayReach(c, reach_, side)) {
            EndRun();
            return;
        }
        if (side > maxSide_ && depth < kMaxDepth) {
            const auto halves = Split(c);
            Add(halves[0], depth + 1);
            Add(halves[1], depth + 1);
            return;
        }
        Emit(c);
    }

    // A piece out of reach ends the run: its ends lie farther from the view than the stroke reaches,
    // so the cap there shows nothing.
    void EndRun()
    {
        if (count_ > 0)
            result_.runs.push_back(std::move(run_));
        run_ = QPainterPath();
        count_ = 0;
    }

    DrawingsPathPieces Finish()
    {
        EndRun();
        return std::move(result_);
    }

private:
    void Emit(const Cubic& c)
    {
        const double ink = (Length(c) + kPieceLength) * (width_ + kThinWidth) + kCapShare * width_ * width_;
        if (result_.ink + ink > budget_ || result_.pieces >= kMaxPieces) {
            result_.cutShort = true;
            return;
        }
        if (count_ == DrawingsPathCulling::kPiecesPerRun || (count_ > 0 && run_.currentPosition() != c.p0))
            EndRun();
        if (count_ == 0)
            run_.moveTo(c.p0);
        run_.cubicTo(c.c1, c.c2, c.p1);
        ++count_;
        ++result_.pieces;
        result_.ink += ink;
    }

    const double width_;
    const QRectF reach_;
    const double maxSide_;
    const double budget_;
    DrawingsPathPieces result_;
    QPainterPath run_;
    int count_ = 0;
};

} // namespace

namespace DrawingsPathCulling {

DrawingsPathPieces Cull(const QPainterPath& path, const QRectF& view, double strokeWidth)
{
    if (!view.isValid() || strokeWidth <= 0)
        return {};
    Collector collector(view, strokeWidth);
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF point(element.x, element.y);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            collector.EndRun();
            break;
        case QPainterPath::LineToElement:
            collector.Add(Cubic{current, current, point, point});
            break;
        case QPainterPath::CurveToElement: {
            if (i + 2 >= path.elementCount())
                return collector.Finish();
            const QPainterPath::Element second = path.elementAt(i + 1), end = path.elementAt(i + 2);
            const QPointF last(end.x, end.y);
            collector.Add(Cubic{current, point, QPointF(second.x, second.y), last});
            current = last;
            i += 2;
            continue;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        current = point;
    }
    return collector.Finish();
}

QRectF VisibleArea(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    bool invertible = false;
    const QTransform toUser = painter.combinedTransform().inverted(&invertible);
    if (!invertible)
        return {};
    // An image's size is in device pixels, which may hold more than its logical area: the area found
    // is then larger than what shows, never smaller.
    QRectF area = toUser.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter.hasClipping())
        area = area.intersected(painter.clipBoundingRect());
    return area;
}

} // namespace DrawingsPathCulling
