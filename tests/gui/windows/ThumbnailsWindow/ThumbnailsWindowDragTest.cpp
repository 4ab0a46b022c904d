// The detached thumbnails window is its own frame: openbox, on a real X screen, moves it when its bar is
// dragged and resizes it from an edge along which its layout can change size; the pointer's shape over
// the edges says which resize.
#include <QDir>
#include <gtest/gtest.h>

#include "DetachedThumbnails.h"
#include "support/gui/WindowImage.h"

namespace Halvoren::Test {
namespace {

// Two thumbnails of the smallest size, 213 x 160, 6 apart, with the window's margins.
const QSize kGridMinimum(444, 202), kStripMinimum(444, 202);

class ThumbnailsWindowDrag : public DetachedThumbnails {
protected:
    // A press at a point of the window, then the pointer moved by an offset, the way a user drags. The
    // press hands the gesture to the window manager, which moves or resizes from where the pointer
    // then is; the pointer is moved again until the window's place is what the drag asks for. Returns
    // the place after the release.
    Place Drag(QPoint pressedAt, QPoint offset, Place expected)
    {
        const Place start = Shown();
        const QPoint from(start.x + pressedAt.x(), start.y + pressedAt.y());
        Hover(pressedAt);
        x.PressLeftButton();
        EXPECT_TRUE(WaitFor([&] { return dragArea->property("drag").toString() == QLatin1String("system"); }))
            << "the window system did not take the drag: " << dragArea->property("drag").toString().toStdString();
        const QPoint to = from + offset;
        Place now;
        const bool reached = WaitFor([&] {
            x.MovePointerTo(to.x(), to.y() + 1);
            x.MovePointerTo(to.x(), to.y());
            return WaitFor([&] { return (now = Shown()) == expected; }, 200);
        });
        x.ReleaseLeftButton();
        EXPECT_TRUE(reached) << "at " << now << ", not " << expected;
        EXPECT_TRUE(WaitFor([&] { return dragArea->property("drag").toString().isEmpty(); }))
            << "the drag did not end";
        return Shown();
    }
};

// One gesture a case, on a window of its own: after a move or resize the window manager keeps the
// button's release from the window.
TEST_F(ThumbnailsWindowDrag, TheBarMovesTheWindow)
{
    Detach(ThumbnailsLayout::Grid, kGridMinimum);
    const Place start = Shown();
    // On the title: no control of its own there.
    const Place moved = Drag({40, 18}, {-150, -80}, {start.x - 150, start.y - 80, start.width, start.height});
    EXPECT_TRUE(WaitFor([&] { return Asked() == moved; })) << "Qt has the window at " << Asked();
}

TEST_F(ThumbnailsWindowDrag, TheGridsCornerResizesItToItsAspectRatio)
{
    Detach(ThumbnailsLayout::Grid, kGridMinimum);
    const Place start = Shown();
    const Place dragged{start.x, start.y, start.width + 90, start.height + 40};
    Drag({start.width - 2, start.height - 2}, {90, 40}, dragged);
    // Once the drag ends the window keeps its tiles' aspect ratio, grown from where it was.
    const Place fitted = Fitted(dragged);
    EXPECT_TRUE(WaitFor([&] { return Shown() == fitted && Asked() == fitted; }))
        << "shown at " << Shown() << ", Qt has " << Asked() << ", fitted " << fitted;
    EXPECT_GT(fitted.width, start.width);
    EXPECT_GT(fitted.height, start.height);
    // The tiles fill the window inside its margins.
    const auto root = window->GetRootItem().lock();
    ASSERT_TRUE(root);
    auto* container = root->findChild<QQuickItem*>(QStringLiteral("thumbnailsContainer"));
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(WaitFor([&] { return container->size() == QSizeF(fitted.width - 12, fitted.height - 42); }))
        << container->width() << "x" << container->height();
}

// The strip cannot change its height: its top edge is part of what moves it.
TEST_F(ThumbnailsWindowDrag, AStripsTopEdgeMovesItWithoutResizing)
{
    Detach(ThumbnailsLayout::Horizontal, kStripMinimum);
    ASSERT_EQ(window->maximumHeight(), kStripMinimum.height());
    const Place start = Shown();
    // Pressed there and pulled down, the strip goes down whole: no shorter, which a resize would make it.
    Drag({start.width / 2, 2}, {0, 60}, {start.x, start.y + 60, start.width, start.height});
    EXPECT_EQ(window->height(), kStripMinimum.height());
}

TEST_F(ThumbnailsWindowDrag, ThePointerShowsWhichEdgesResize)
{
    struct Case {
        const char* where;
        ThumbnailsLayout layout;
        QPoint (*at)(QSize);
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"grid's bottom-right corner", ThumbnailsLayout::Grid, [](QSize s) { return QPoint(s.width() - 2, s.height() - 2); }, Qt::SizeFDiagCursor},
        {"grid's top-left corner", ThumbnailsLayout::Grid, [](QSize) { return QPoint(2, 2); }, Qt::SizeFDiagCursor},
        {"grid's top-right corner", ThumbnailsLayout::Grid, [](QSize s) { return QPoint(s.width() - 3, 1); }, Qt::SizeBDiagCursor},
        {"grid's bottom-left corner", ThumbnailsLayout::Grid, [](QSize s) { return QPoint(3, s.height() - 1); }, Qt::SizeBDiagCursor},
        {"grid's left edge", ThumbnailsLayout::Grid, [](QSize s) { return QPoint(1, s.height() / 2); }, Qt::SizeHorCursor},
        {"grid's bottom edge", ThumbnailsLayout::Grid, [](QSize s) { return QPoint(s.width() / 2, s.height() - 3); }, Qt::SizeVerCursor},
        {"grid's title", ThumbnailsLayout::Grid, [](QSize) { return QPoint(40, 18); }, Qt::ArrowCursor},
    };
    ThumbnailsLayout shown = ThumbnailsLayout::Vertical;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        if (c.layout != shown) {
            Detach(c.layout, c.layout == ThumbnailsLayout::Grid ? kGridMinimum : kStripMinimum);
            shown = c.layout;
            if (c.layout == ThumbnailsLayout::Grid) {
                QImage image;
                ASSERT_TRUE(WaitFor([&] {
                    image = ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size()));
                    // The title's white text on the bar.
                    for (int px = 10; !image.isNull() && px < 90; ++px)
                        if (qRed(image.pixel(px, 18)) > 0xe0 && qGreen(image.pixel(px, 18)) > 0xe0)
                            return true;
                    return false;
                })) << "the window's document never reached the screen";
                QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
                image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/thumbnails-window-grid.png"));
            }
        }
        // Over the point where the window now is: a strip just made may still be placed again.
        EXPECT_TRUE(WaitFor([&] {
            Hover(c.at(window->size()));
            return WaitFor([&] { return window->cursor().shape() == c.shape; }, 100);
        }))
            << "the pointer is " << window->cursor().shape() << ", not " << c.shape;
    }
    // Leaving the window puts the arrow back.
    const Place place = Shown();
    x.MovePointerTo(place.x + place.width - 2, place.y + place.height / 2);
    ASSERT_TRUE(WaitFor([&] { return window->cursor().shape() == Qt::SizeHorCursor; }));
    x.MovePointerTo(place.x + place.width + 40, place.y + place.height / 2);
    EXPECT_TRUE(WaitFor([&] { return window->cursor().shape() == Qt::ArrowCursor; }));
}

} // namespace
} // namespace Halvoren::Test
