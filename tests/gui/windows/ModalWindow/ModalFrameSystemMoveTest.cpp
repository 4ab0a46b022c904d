// The modal frame hands moves and resizes to the window manager: a drag on the About window's title
// bar moves it, a drag on its corner resizes it, as openbox carries them out on a real X screen.
#include <QQuickItem>
#include <gtest/gtest.h>

#include <memory>

#include "config/Configuration.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "windows/AboutModal/AboutModal.h"
#include "windows/ModalWindow/ModalWindowContainer.h"

using Halvoren::Test::WaitFor;
using Halvoren::Test::XWindowClient;
using Place = XWindowClient::Rectangle;

namespace {

class ModalFrameSystemMove : public testing::Test {
protected:
    void SetUp() override
    {
        // The release notes are not fetched from anywhere.
        Halvoren::Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
        modal = AboutModal::Create();
        modal->show();
        window = xcb_window_t(modal->winId());
        // Shown once the window manager has mapped it where the window asked to be.
        ASSERT_TRUE(WaitFor([&] { return modal->isExposed() && x.PlaceOnScreen(window).width == 640; }));
        dragArea = modal->GetContainer()->findChild<QQuickItem*>(QStringLiteral("windowDragArea"));
        ASSERT_NE(dragArea, nullptr);
        // The frame fills the window the window system shows.
        EXPECT_EQ(modal->size(), QSize(640, 540));
        EXPECT_EQ(dragArea->size(), QSizeF(640, 540));
    }

    // A press at a point of the window, then the pointer moved by an offset, the way a user drags. The
    // first step hands the gesture to the window manager, which moves or resizes from where the pointer
    // then was; the rest of the way is moved again until the window manager has taken the pointer and
    // the window's place is what the drag asks for. Returns the place after the release.
    Place Drag(QPoint pressedAt, QPoint offset, Place expected)
    {
        const Place start = x.PlaceOnScreen(window);
        const QPoint from(start.x + pressedAt.x(), start.y + pressedAt.y());
        x.MovePointerTo(from.x(), from.y());
        x.PressLeftButton();
        EXPECT_TRUE(WaitFor([&] { return dragArea->property("pressed").toBool(); }));
        const QPoint handedOver = from + QPoint(1, 1);
        x.MovePointerTo(handedOver.x(), handedOver.y());
        EXPECT_TRUE(WaitFor([&] { return dragArea->property("resizing").toBool(); }));
        const QPoint to = handedOver + offset;
        Place now;
        const bool reached = WaitFor([&] {
            x.MovePointerTo(to.x(), to.y() + 1);
            x.MovePointerTo(to.x(), to.y());
            return WaitFor([&] { return (now = x.PlaceOnScreen(window)) == expected; }, 200);
        });
        x.ReleaseLeftButton();
        EXPECT_TRUE(reached) << "at " << now.x << "," << now.y << " " << now.width << "x" << now.height;
        return x.PlaceOnScreen(window);
    }

    XWindowClient x;
    std::shared_ptr<AboutModal> modal;
    xcb_window_t window = 0;
    QQuickItem* dragArea = nullptr;
};

// One gesture a case, on a window of its own: after a move or resize the window system keeps the
// button's release from the window, and what Qt makes of the next press is Qt's own affair.
TEST_F(ModalFrameSystemMove, TheTitleBarMovesTheWindow)
{
    const Place start = x.PlaceOnScreen(window);
    // The name in the title bar: no control of its own, the frame's drag area takes the press.
    const Place moved = Drag({200, 18}, {-120, -70}, {start.x - 120, start.y - 70, start.width, start.height});
    EXPECT_TRUE(modal->wasDragged());
    // The window knows where it now is.
    EXPECT_TRUE(WaitFor([&] { return modal->position() == QPoint(moved.x, moved.y); }));
}

TEST_F(ModalFrameSystemMove, TheCornerResizesTheWindowAndTheContentFollows)
{
    const Place start = x.PlaceOnScreen(window);
    const Place resized =
        Drag({start.width - 3, start.height - 3}, {60, 40}, {start.x, start.y, start.width + 60, start.height + 40});
    EXPECT_TRUE(modal->wasDragged());
    // The frame and the content in it follow the window's new size; the window keeps it.
    EXPECT_TRUE(WaitFor([&] { return modal->size() == QSize(resized.width, resized.height); }));
    EXPECT_EQ(dragArea->size(), QSizeF(resized.width, resized.height));
    QQuickItem* content = modal->GetContentItem();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->size(), QSizeF(resized.width - 18, resized.height - 18 - 36));
}

// The left edge resizes leftwards: the right edge stays where it was.
TEST_F(ModalFrameSystemMove, TheLeftEdgeWidensTheWindowToTheLeft)
{
    const Place start = x.PlaceOnScreen(window);
    Drag({2, start.height / 2}, {-50, 0}, {start.x - 50, start.y, start.width + 50, start.height});
    EXPECT_TRUE(WaitFor([&] { return modal->geometry() == QRect(start.x - 50, start.y, start.width + 50, start.height); }));
}

} // namespace
