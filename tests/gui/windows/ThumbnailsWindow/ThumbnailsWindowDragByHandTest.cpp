// With no window manager to take a move or resize, the detached thumbnails window follows the pointer
// itself: dragged by its bar it moves, dragged by an edge it resizes from that edge, within its limits.
#include <gtest/gtest.h>

#include "DetachedThumbnails.h"

namespace Halvoren::Test {
namespace {

const QSize kGridMinimum(444, 202), kStripMinimum(444, 202);

class ThumbnailsWindowDragByHand : public DetachedThumbnails {
protected:
    // Pressed at a point of the window, moved by an offset in a few steps and let go; the window is
    // where the drag asked for before the release, then as its size update leaves it.
    void Drag(QPoint pressedAt, QPoint offset, Place expected)
    {
        const Place start = Shown();
        const QPoint from(start.x + pressedAt.x(), start.y + pressedAt.y());
        Hover(pressedAt);
        x.PressLeftButton();
        EXPECT_TRUE(WaitFor([&] { return dragArea->property("pressed").toBool(); }));
        const QString drag = dragArea->property("drag").toString();
        EXPECT_TRUE(drag == QLatin1String("move") || drag == QLatin1String("resize")) << drag.toStdString();
        for (int step = 1; step <= 4; ++step) {
            const QPoint to = from + offset * step / 4;
            x.MovePointerTo(to.x(), to.y());
        }
        Place now;
        EXPECT_TRUE(WaitFor([&] { return (now = Shown()) == expected; })) << "at " << now << ", not " << expected;
        x.ReleaseLeftButton();
        EXPECT_TRUE(WaitFor([&] { return !dragArea->property("pressed").toBool(); }));
    }
};

TEST_F(ThumbnailsWindowDragByHand, TheBarMovesTheWindow)
{
    Detach(ThumbnailsLayout::Grid, kGridMinimum);
    const Place start = Shown();
    const Place moved{start.x - 150, start.y - 80, start.width, start.height};
    Drag({40, 18}, {-150, -80}, moved);
    EXPECT_EQ(dragArea->property("drag").toString(), QString());
    EXPECT_TRUE(WaitFor([&] { return Asked() == moved && Shown() == moved; })) << Shown();
}

// The left edge widens the grid leftwards, its right edge staying; the release fits it to its aspect
// ratio about its centre.
TEST_F(ThumbnailsWindowDragByHand, AnEdgeResizesTheWindowFromThatEdge)
{
    Detach(ThumbnailsLayout::Grid, kGridMinimum);
    const Place start = Shown();
    const Place dragged{start.x - 100, start.y, start.width + 100, start.height};
    Drag({2, start.height / 2}, {-100, 0}, dragged);
    const Place fitted = Fitted(dragged);
    EXPECT_TRUE(WaitFor([&] { return Shown() == fitted; })) << Shown() << ", fitted " << fitted;
}

// A strip's side can go no narrower than its minimum, and its top edge moves it.
TEST_F(ThumbnailsWindowDragByHand, AStripKeepsItsLimits)
{
    Detach(ThumbnailsLayout::Horizontal, kStripMinimum);
    Place start = Shown();
    Drag({start.width - 2, start.height / 2}, {-(start.width - kStripMinimum.width()) - 200, 0},
         {start.x, start.y, kStripMinimum.width(), kStripMinimum.height()});
    start = Shown();
    Drag({start.width / 2, 2}, {0, -60}, {start.x, start.y - 60, start.width, start.height});
}

} // namespace
} // namespace Halvoren::Test
