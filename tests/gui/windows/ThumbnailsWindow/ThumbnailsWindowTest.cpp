// The room's thumbnails detached into a window of their own, as the live room makes it: under openbox,
// drawn on lavapipe. The window holds a tile per stream, takes the size limits of its layout, is
// dropped when the thumbnails are attached again and closes when the device is lost.
#include <QDir>
#include <QQuickItem>
#include <QScreen>
#include <gtest/gtest.h>

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "render/VulkanContext.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "windows/ThumbnailsWindow/ThumbnailsViewController.h"
#include "windows/ThumbnailsWindow/ThumbnailsWindow.h"
#include "DetachedThumbnails.h"

using Halvoren::Test::WaitFor;

namespace {

class ThumbnailsWindowTest : public testing::Test {
protected:
    void SetUp() override { room = Halvoren::Test::RoomOfTwoScreens(); }
    void TearDown() override
    {
        room->Terminate();
        room.reset();
        QCoreApplication::processEvents();
    }
    std::shared_ptr<ThumbnailsWindow> Detach(ThumbnailsLayout layout)
    {
        room->ShowDetachedThumbnailsView(layout, QSize(800, 300));
        const std::shared_ptr<ThumbnailsWindow> window = room->GetThumbnailsWindow();
        EXPECT_TRUE(window);
        if (window) {
            EXPECT_TRUE(WaitFor([&] { return window->IsQmlReady() && window->isExposed(); }, 20000));
        }
        return window;
    }
    std::shared_ptr<LiveRoom> room;
};

TEST_F(ThumbnailsWindowTest, AHorizontalStripHoldsATilePerStreamAndKeepsItsHeight)
{
    const auto window = Detach(ThumbnailsLayout::Horizontal);
    ASSERT_TRUE(window);
    const auto root = window->GetRootItem().lock();
    ASSERT_TRUE(root);
    auto* view = qobject_cast<ThumbnailsViewController*>(root.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetRootWindow(), window.get());
    EXPECT_EQ(view->GetAvailableScreenGeometry(), window->screen()->availableGeometry());
    auto* thumbnails = root->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
    ASSERT_NE(thumbnails, nullptr);
    EXPECT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }));

    // Two thumbnails of the smallest size, 213 x 160, 6 apart, with the margins: the strip cannot change
    // its height.
    EXPECT_TRUE(WaitFor([&] { return window->minimumSize() == QSize(444, 202); }));
    EXPECT_EQ(window->maximumHeight(), 202);
    EXPECT_TRUE(WaitFor([&] { return window->height() == 202; }));
    EXPECT_TRUE(window->flags() & Qt::WindowStaysOnTopHint);

    // A screen change makes the document size the window again.
    window->setMinimumSize(QSize(10, 10));
    Q_EMIT view->updateWindowSize();
    EXPECT_EQ(window->minimumSize(), QSize(444, 202));

    QImage shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = Halvoren::Test::ReadWindowImage(window->winId(), QRect(QPoint(0, 0), window->size()));
            // The bar's title is white text on the window's dark background.
            for (int x = 0; !shown.isNull() && x < shown.width() / 3; ++x) {
                if (qRed(shown.pixel(x, 15)) > 0xe0 && qGreen(shown.pixel(x, 15)) > 0xe0)
                    return true;
            }
            return false;
        },
        20000))
        << "the window's document never reached the screen";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    shown.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/thumbnails-window.png"));

    // Attached again: the room drops the window.
    room->AttachThumbnailsView();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(room->GetThumbnailsWindow(), nullptr);

    // The window's own header offers attaching (the pop-in button) and closing; either drops it.
    for (const char* action : {"attach", "close"}) {
        SCOPED_TRACE(action);
        const auto again = Detach(ThumbnailsLayout::Grid);
        ASSERT_TRUE(again);
        const auto againRoot = again->GetRootItem().lock();
        ASSERT_TRUE(againRoot);
        EXPECT_TRUE(againRoot->findChild<QQuickItem*>(QStringLiteral("attachThumbnailsButton")));
        EXPECT_FALSE(againRoot->findChild<QQuickItem*>(QStringLiteral("detachThumbnailsButton")));
        auto* own = againRoot->findChild<ThumbnailsController*>(QStringLiteral("thumbnailsController"));
        ASSERT_NE(own, nullptr);
        if (std::string(action) == "attach")
            own->attachThumbnails(true, static_cast<int>(ThumbnailsLayout::Grid));
        else
            own->closeThumbnails();
        EXPECT_TRUE(WaitFor([&] { return room->GetThumbnailsWindow() == nullptr && !again->isVisible(); }));
    }
}

TEST_F(ThumbnailsWindowTest, AnotherLayoutReplacesTheWindowAndALostDeviceClosesIt)
{
    const auto first = Detach(ThumbnailsLayout::Horizontal);
    const auto window = Detach(ThumbnailsLayout::Vertical);
    ASSERT_TRUE(first && window);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(window->GetLayout(), ThumbnailsLayout::Vertical);
    // One thumbnail wide, two high: the column cannot change its width.
    EXPECT_TRUE(WaitFor([&] { return window->minimumSize() == QSize(225, 368); }));
    EXPECT_EQ(window->maximumWidth(), 225);

    Halvoren::Render::VulkanContext::GetContext(0)->ResetDevice();
    EXPECT_TRUE(WaitFor([&] { return !window->isVisible(); }));
}

} // namespace
