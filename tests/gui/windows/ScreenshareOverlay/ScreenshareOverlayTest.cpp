// The overlay over a shared window of the test, under openbox on Xvfb: it covers the window as it
// moves and grows, its bar centred on the top edge until dragged; a closed window stops the share once;
// "Stop sharing" closes the overlay after its click; "Hide" minimises the bar alone; on the screen
// the window's own picture shows inside the blue frame.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include "capture/StreamSettings.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"
#include "support/gui/OtherProcessWindow.h"
#include "support/gui/WindowImage.h"
#include "windows/ScreenshareOverlay/ScreenshareControlsViewController.h"
#include "windows/ScreenshareOverlay/ScreenshareOverlayView.h"

namespace Halvoren::Test {
namespace {

constexpr uint32_t kWindowColour = 0x20a040;

class ScreenshareOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        x.WarpPointer(1, 1);
        shared = x.Window(300, 200, 400, 300, kWindowColour);
        // Placed by the window manager once it lists the window: read before, its place could still move.
        ASSERT_TRUE(WaitFor([&] { return Managed(shared) && x.PlaceOnScreen(shared).width == 400; }))
            << "managed " << Managed(shared) << ", width " << x.PlaceOnScreen(shared).width;
        ScreenshareSettings settings;
        settings.params.sourceType = Stream::kScreenshareSourceWindow;
        settings.params.video.sourceID = static_cast<int>(shared);
        room->CreateScreenshareOverlay(streamId, settings);
        overlay = room->GetScreenshareOverlay(streamId);
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(overlay->GetControls());
    }
    void TearDown() override
    {
        room->CloseAllScreenshareOverlays();
        overlay.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The next test's connection is handed the same window id: the window manager must be done with
        // this window first, or it takes the next one for it (framed with this one's last geometry).
        if (!sharedDestroyed)
            x.Destroy(shared);
        EXPECT_TRUE(WaitFor([&] { return !Managed(shared); })) << "the window manager kept the shared window";
    }

    QRect Shared() { return ToRect(x.PlaceOnScreen(shared)); }
    static QRect ToRect(const XWindowClient::Rectangle& r) { return QRect(r.x, r.y, r.width, r.height); }
    // Where the bar belongs when nobody moved it: centred on the top edge, rounded toward zero.
    static QPoint BarPlace(const QRect& area, int barWidth)
    {
        return QPoint(area.left() + static_cast<int>((area.width() - barWidth) * 0.5), area.top());
    }
    bool Covers()
    {
        const QRect area = Shared();
        return overlay->geometry() == area && overlay->isVisible();
    }
    ScreenshareControlsViewController* Bar() { return overlay->GetControls(); }
    void Move(int left, int top, int width, int height)
    {
        const uint32_t values[] = {uint32_t(left), uint32_t(top), uint32_t(width), uint32_t(height)};
        xcb_configure_window(x.Connection(), shared,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        x.Sync();
    }
    static QPoint Centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    XWindowClient x;
    xcb_window_t shared = 0;
    bool sharedDestroyed = false;
    const std::string streamId = "screen-share-of-the-test";
    std::shared_ptr<LiveRoom> room = LiveRoom::Create();
    std::shared_ptr<ScreenshareOverlayView> overlay;
};

TEST_F(ScreenshareOverlayTest, CoversTheWindowAsItMovesAndGrowsWithTheBarOnItsTopEdge)
{
    ASSERT_TRUE(WaitFor([&] { return Covers(); })) << overlay->geometry().x() << "," << overlay->geometry().y();
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(overlay->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_TRUE(WaitFor([&] { return Bar()->isVisible() && Bar()->width() == 564 && Bar()->height() == 54; }));
    // Narrower than the bar: the bar reaches past the window's left edge.
    EXPECT_TRUE(WaitFor([&] { return Bar()->position() == BarPlace(Shared(), 564); }))
        << Bar()->x() << " against " << BarPlace(Shared(), 564).x();
    EXPECT_LT(Bar()->x(), Shared().left());

    // One tick follows a move and a resize: ticking every 33 ms, the frame is on the window within
    // 50 ms. The window manager places the window first; the overlay's own ticks cannot run meanwhile
    // (no events are handled), so the tick below is the one that follows.
    Move(150, 120, 801, 500);
    for (int round = 0; round < 10000 && Shared().size() != QSize(801, 500); ++round)
        x.Sync();
    ASSERT_EQ(Shared().size(), QSize(801, 500));
    ASSERT_FALSE(Covers());
    overlay->UpdateGeometry();
    EXPECT_TRUE(Covers()) << overlay->geometry().x() << "," << overlay->geometry().y() << " "
                          << overlay->geometry().width() << "x" << overlay->geometry().height();
    EXPECT_TRUE(WaitFor([&] { return Bar()->position() == BarPlace(Shared(), 564); }));

    // Dragged once, the bar stays where it was put; the frame still follows.
    Bar()->setProperty("wasDragged", true);
    Bar()->setPosition(40, 40);
    Move(500, 300, 640, 360);
    EXPECT_TRUE(WaitFor([&] { return Shared().left() >= 500 && Covers(); }))
        << Shared().x() << "," << Shared().y() << " " << Shared().width() << "x" << Shared().height();
    QTest::qWait(3 * ScreenshareOverlayView::kTickMs);
    EXPECT_EQ(Bar()->position(), QPoint(40, 40));
}

// On the screen: the blue frame round the window, and the window's own colour inside it.
TEST_F(ScreenshareOverlayTest, TheWindowShowsInsideTheBlueFrame)
{
    ASSERT_TRUE(WaitFor([&] { return Covers(); }));
    const QRect area = Shared();
    QImage screen;
    const auto seen = [&] {
        screen = ReadWindowImage(x.Root(), QRect(0, 0, 1280, 720));
        if (screen.isNull())
            return false;
        const QColor edge = screen.pixelColor(area.left() + 1, area.center().y());
        const QColor inside = screen.pixelColor(area.center().x(), area.center().y() + 40);
        return edge == QColor(0x19, 0x75, 0xd2) && inside == QColor(QRgb(kWindowColour));
    };
    bool shown = WaitFor(seen);
    // The bar over the frame's top edge, whole: no part of the frame over it. The picture is read
    // again after the overlay's ticks; under load the X server may not have the frame's next present
    // yet (read black once), so it is waited for as the first one was.
    QTest::qWait(5 * ScreenshareOverlayView::kTickMs);
    // The bar's own picture once it reaches over the frame's edge: under load it is laid out and
    // placed after the frame, and a picture read before that misses the point compared.
    QPoint barEdge;
    QImage bar;
    ASSERT_TRUE(WaitFor([&] {
        barEdge = QPoint(area.right() - 2, Bar()->y() + Bar()->height() / 2);
        bar = ReadWindowImage(Bar()->winId(), QRect(QPoint(0, 0), Bar()->size()));
        return !bar.isNull() && bar.rect().contains(barEdge - Bar()->position());
    })) << "the bar does not reach over the frame's edge at " << barEdge.x();
    shown = shown && WaitFor(seen);
    EXPECT_EQ(screen.pixelColor(barEdge).name().toStdString(),
              bar.pixelColor(barEdge - Bar()->position()).name().toStdString())
        << "the bar shows whole where the frame's edge runs under it";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    screen.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/screenshare-overlay.png"));
    EXPECT_TRUE(shown) << "edge " << screen.pixelColor(area.left() + 1, area.center().y()).name().toStdString()
                       << ", inside " << screen.pixelColor(area.center().x(), area.center().y() + 40).name().toStdString();
}

// The shared window closes: the share is stopped once, not on every tick, and the overlay stays put.
TEST_F(ScreenshareOverlayTest, AClosedWindowStopsTheShareOnce)
{
    ASSERT_TRUE(WaitFor([&] { return Covers(); }));
    const QRect before = overlay->geometry();
    const std::string stop = "The shared window of stream " + streamId + " is gone";
    const int earlier = CountLogLines(stop);
    x.Destroy(shared);
    sharedDestroyed = true;
    ASSERT_TRUE(WaitForLogLines(stop, earlier + 1));
    QTest::qWait(10 * ScreenshareOverlayView::kTickMs);
    EXPECT_EQ(CountLogLines(stop), earlier + 1);
    EXPECT_EQ(overlay->geometry(), before);
}

// "Stop sharing" closes the overlay (after the click that asked, which would otherwise be handled by
// a deleted bar); "Hide" minimises the bar only.
TEST_F(ScreenshareOverlayTest, TheBarsButtons)
{
    ASSERT_TRUE(WaitFor([&] { return Covers() && Bar()->isExposed(); }));
    auto* hide = Bar()->findChild<QQuickItem*>(u"hideButton"_qs);
    auto* stop = Bar()->findChild<QQuickItem*>(u"stopSharingButton"_qs);
    ASSERT_NE(hide, nullptr);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(WaitFor([&] { return stop->width() > 16 && hide->width() > 16; }));

    QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Centre(hide));
    EXPECT_TRUE(WaitFor([&] { return Bar()->visibility() == QWindow::Minimized; }));
    EXPECT_TRUE(overlay->isVisible()) << "the frame stays";
    EXPECT_TRUE(room->GetScreenshareOverlay(streamId));

    Bar()->showNormal();
    ASSERT_TRUE(WaitFor([&] { return Bar()->isExposed(); }));
    QTest::mouseClick(Bar(), Qt::LeftButton, Qt::NoModifier, Centre(stop));
    EXPECT_TRUE(WaitFor([&] { return !room->GetScreenshareOverlay(streamId); }));
    EXPECT_FALSE(overlay->isVisible());
}

} // namespace
} // namespace Halvoren::Test
