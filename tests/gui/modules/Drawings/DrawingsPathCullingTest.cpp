// What of a pencil path reaches the painter: a received path at the accepted bounds (the most points,
// the farthest coordinates, the widest stroke) gives the painter a bounded amount of work, counted in
// pieces and ink; paths of every other kind paint the same pixels as stroking them whole does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <QImage>
#include <QPainter>

#include "modules/Drawings/DrawingsJson.h"
#include "modules/Drawings/DrawingsPathCulling.h"
#include "modules/Drawings/DrawingsShape.h"

using nlohmann::json;

namespace {

// A 16:9 stream's canvas shown in a 1080p tile.
const QRectF kView(0, 0, 1280, 720);
constexpr double kScale = 1.5;

std::shared_ptr<DrawingsLinePath> Received(size_t count, const std::function<QPointF(size_t)>& point, double width,
                                           const std::string& colour = "rgba(0, 128, 0, 1.000000)")
{
    json pairs = json::array();
    for (size_t i = 0; i < count; ++i) {
        const QPointF p = point(i);
        pairs.push_back(json::array({p.x(), p.y()}));
    }
    return DrawingsLinePath::FromJSON(json{{"pointCoordinatePairs", pairs},
                                           {"pointSize", width},
                                           {"pointColor", colour},
                                           {"smooth", true},
                                           {"order", 3},
                                           {"tailSize", 3}});
}

QPointF Corners(size_t i)
{
    const double limit = DrawingsJson::kMaxCoordinate;
    return {(i % 2 ? 1 : -1) * limit, (i % 4 < 2 ? 1 : -1) * limit};
}

// Points spread over the whole picture in no order: every segment crosses much of it.
QPointF Scattered(size_t i)
{
    return {static_cast<double>((i * 7919) % 1280), static_cast<double>((i * 104729) % 720)};
}

QImage Painted(const std::function<void(QPainter&)>& paint)
{
    QImage image((kView.size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.scale(kScale, kScale);
    paint(painter);
    return image;
}

// Pixels whose channels differ by more than a quarter of their range.
int Differing(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(left[x]) - qRed(right[x])) > 64 || std::abs(qGreen(left[x]) - qGreen(right[x])) > 64 ||
                std::abs(qBlue(left[x]) - qBlue(right[x])) > 64 || std::abs(qAlpha(left[x]) - qAlpha(right[x])) > 64)
                ++count;
        }
    }
    return count;
}

TEST(DrawingsPathCullingTest, PathsAtTheReceivedBoundsGiveThePainterBoundedWork)
{
    struct Case {
        const char* name;
        std::function<QPointF(size_t)> point;
        double width;
        bool shows;
        int mostPieces;
    };
    const double widest = DrawingsJson::kMaxStrokeWidth;
    const std::vector<Case> cases{
        {"every point at a corner of the coordinate range", Corners, widest, true, 200},
        {"every segment across the picture", Scattered, widest, true, 200},
        {"every segment across the picture, thin", Scattered, 2, true, 2500},
        {"everything beyond the picture",
         [](size_t i) { return QPointF(5000 + (i % 7) * 10000.0, -5000.0 - (i % 3) * 9000.0); }, widest, false, 0},
    };
    const double budget = DrawingsPathCulling::kInkBudgetInViews * kView.width() * kView.height();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Received(DrawingsJson::kMaxPathPoints, c.point, c.width);
        const DrawingsPathPieces pieces = DrawingsPathCulling::Cull(path->GetPath(), kView, path->GetStrokeWidth());
        EXPECT_LE(pieces.ink, budget);
        // Each piece is at most a quarter of the picture long, and long or wide pieces use the ink up fast.
        EXPECT_LE(pieces.pieces, c.mostPieces);
        EXPECT_EQ(pieces.cutShort, c.shows);
        EXPECT_EQ(pieces.pieces > 0, c.shows);
        for (const QPainterPath& run : pieces.runs) {
            EXPECT_LE(run.elementCount(), 1 + 3 * DrawingsPathCulling::kPiecesPerRun);
        }
    }
}

// The same path stroked whole and through the culling, into the same image.
TEST(DrawingsPathCullingTest, WhatIsPaintedMatchesTheWholeStroke)
{
    struct Case {
        const char* name;
        size_t points;
        std::function<QPointF(size_t)> point;
        double width;
        std::string colour;
    };
    const std::vector<Case> cases{
        {"a hand-drawn stroke of the most points allowed", DrawingsJson::kMaxPathPoints,
         [](size_t i) { return QPointF(640 + 300 * std::sin(i * 0.01), 360 + 200 * std::cos(i * 0.013)); }, 40,
         "rgba(0, 128, 0, 1.000000)"},
        {"a long smooth stroke inside the picture", 2000,
         [](size_t i) { return QPointF(100 + i * 0.5, 360 + 200 * std::sin(i * 0.01)); }, 12, "rgba(0, 128, 0, 1.000000)"},
        {"a stroke that leaves the picture and comes back", 400,
         [](size_t i) { return QPointF(-3000 + i * 20.0, 360 + 3000 * std::sin(i * 0.02)); }, 30,
         "rgba(0, 128, 0, 1.000000)"},
        {"long segments cut into pieces", 9,
         [](size_t i) { return QPointF(i % 2 ? 5000 : -5000, -3000 + i * 750.0); }, 40, "rgba(0, 0, 255, 1.000000)"},
        {"a translucent stroke crossing itself over many runs", 600,
         [](size_t i) { return QPointF(640 + 400 * std::sin(i * 0.05), 360 + 300 * std::cos(i * 0.031)); }, 20,
         "rgba(255, 0, 0, 0.500000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = Received(c.points, c.point, c.width, c.colour);
        const QImage culled = Painted([&](QPainter& painter) { path->Paint(&painter); });
        const QImage whole = Painted([&](QPainter& painter) {
            painter.setPen(QPen(path->GetColor(), c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(path->GetPath());
        });
        EXPECT_GT(Differing(whole, Painted([](QPainter&) {})), 10000) << "the case paints";
        // Only edge pixels where runs cross may differ, by their antialiasing.
        EXPECT_LE(Differing(culled, whole), 300) << "of " << whole.width() * whole.height();
        EXPECT_FALSE(DrawingsPathCulling::Cull(path->GetPath(), kView, c.width).cutShort);
    }
}

} // namespace
