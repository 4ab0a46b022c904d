/*
 * Drives the real X pointer over a tracked view and checks what the view's state object hears.
 * Cases that need the pointer share HoverFixture, whose SetUp maps and activates a window, then
 * parks the pointer inside the window but outside the view. Each move waits until Qt reports the
 * new position and then drains events, so a test can poll its counters straight after. Polling is
 * used because enters and exits come back through the X server; the ownership case needs no
 * pointer and runs on a window it never shows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include "HalvorenUI/Hover/Trackable.h"
#include "support/WaitFor.h"
#include "support/XWindowClient.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace HoverTest {

struct Counting : TrackableViewStateProtocol {
    int entered = 0;
    int exited = 0;
    void onMouseEntered() override { ++entered; }
    void onMouseExited() override { ++exited; }
};

struct TrackedView : QWidget, Trackable {
    explicit TrackedView(QWidget* parent) : QWidget(parent) {}
    QWidget* trackedView() override { return this; }
};

// A window with one tracked view in it, shown and active; the pointer parked outside it.
struct HoverFixture : ::testing::Test {
    Halvoren::Test::XWindowClient x;
    QWidget window;
    // Owned by window through the parent link, so the fixture never deletes it.
    TrackedView* view = new TrackedView(&window);
    // Borrowed: the object itself is handed to the view in SetUp. Once a test sets another state,
    // read the counters through that one instead.
    Counting* state = nullptr;

    void SetUp() override
    {
        // The previous case may have left the pointer where this window's view appears; a window
        // mapped under the pointer gets an enter of its own, which would count before the case starts.
        MovePointer(QPoint(20, 20));
        window.setGeometry(100, 100, 400, 300);
        view->setGeometry(50, 50, 120, 60);
        view->addTrackingArea();
        auto counting = std::make_unique<Counting>();
        // Take the raw pointer before the move, since counting is null afterwards.
        state = counting.get();
        view->setTrackingViewState(std::move(counting));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return window.isActiveWindow(); }));
        // Global (390, 290) is (290, 190) in the window, clear of the view, which spans 50 to 169
        // across and 50 to 109 down.
        MovePointer(QPoint(390, 290));
    }
    QPoint Inside() const { return view->mapToGlobal(view->rect().center()); }
    void MovePointer(QPoint global)
    {
        x.MovePointerTo(global.x(), global.y());
        // The result is dropped on purpose of the flow: a move that Qt does not report in time
        // fails nothing here, but the test's own wait for a counter will.
        WaitFor([&] { return QCursor::pos() == global; }, 2000);
        QApplication::processEvents();
    }
};

// A tracking view that was never installed is freed when replaced or when its view goes; the
// installed one belongs to the view it lies over.
TEST(TrackableViews, AReplacedViewThatWasNeverInstalledIsFreed)
{
    QWidget window;
    auto* view = new TrackedView(&window);
    QPointer<TrackingAreaView> installed = view->trackingView();
    view->addTrackingArea();
    // Has no parent and is not installed by addTrackingArea(), so replacing it is what must free
    // it. The QPointer turns null at that moment.
    QPointer<TrackingAreaView> spare = new TrackingAreaView;
    view->setTrackingView(spare);
    EXPECT_TRUE(installed) << "still a child of the view";
    QPointer<TrackingAreaView> second = new TrackingAreaView;
    view->setTrackingView(second);
    EXPECT_FALSE(spare);
    view->setTrackingView(second);
    EXPECT_TRUE(second) << "setting the same view again keeps it";
    delete view;
    EXPECT_FALSE(second);
}

TEST_F(HoverFixture, EnterAndExitFollowThePointer)
{
    MovePointer(Inside());
    ASSERT_TRUE(WaitFor([&] { return state->entered == 1; }));
    MovePointer(window.mapToGlobal(QPoint(380, 280)));
    ASSERT_TRUE(WaitFor([&] { return state->exited == 1; }));
    EXPECT_EQ(state->entered, 1);
}

TEST_F(HoverFixture, AStateSetAfterInstallationTakesTheNextEvents)
{
    MovePointer(Inside());
    ASSERT_TRUE(WaitFor([&] { return state->entered == 1; }));
    // The exit must reach the replacement although the enter was counted by the first state: being
    // inside belongs to the tracking view, not to the state.
    auto replacement = std::make_unique<Counting>();
    Counting* second = replacement.get();
    view->setTrackingViewState(std::move(replacement));
    MovePointer(window.mapToGlobal(QPoint(380, 280)));
    ASSERT_TRUE(WaitFor([&] { return second->exited == 1; }));
    MovePointer(Inside());
    ASSERT_TRUE(WaitFor([&] { return second->entered == 1; }));
}

TEST_F(HoverFixture, AViewResizedFromUnderTheStillPointerIsLeft)
{
    MovePointer(view->mapToGlobal(QPoint(100, 40)));
    ASSERT_TRUE(WaitFor([&] { return state->entered == 1; }));
    // The pointer rests at (100, 40) in the view. At 40 by 20 the view no longer covers that
    // point, so an exit is due without any pointer motion.
    view->resize(40, 20);
    ASSERT_TRUE(WaitFor([&] { return state->exited == 1; }));
    QApplication::processEvents();
    // Checked again after draining events, so that a second exit for the same departure would
    // show.
    EXPECT_EQ(state->exited, 1);
    EXPECT_FALSE(view->trackingView()->isMouseEntered());
}

TEST_F(HoverFixture, ARebuildWithThePointerStillInsideKeepsItInside)
{
    // (10, 10) lies inside both the old size, 120 by 60, and the new one, 200 by 100.
    MovePointer(view->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(WaitFor([&] { return state->entered == 1; }));
    view->resize(200, 100);
    view->trackingView()->updateTrackingAreas();
    QApplication::processEvents();
    EXPECT_EQ(state->exited, 0);
    EXPECT_TRUE(view->trackingView()->isMouseEntered());
}

TEST_F(HoverFixture, NewOptionsCountFromTheNextRebuild)
{
    QWidget other;
    // To the right of the tested window, which ends at x 499, so it takes the activation without
    // covering the view.
    other.setGeometry(700, 100, 200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return other.isActiveWindow() && !window.isActiveWindow(); }));
    TrackingAreaView* tracking = view->trackingView();
    tracking->trackingOptions = TrackingAreaView::activeAlways;
    // Writing trackingOptions changes nothing by itself; activeOptions() moves on only at
    // updateTrackingAreas().
    EXPECT_EQ(tracking->activeOptions(), TrackingAreaView::kDefaultOptions);
    tracking->updateTrackingAreas();
    EXPECT_EQ(tracking->activeOptions(), TrackingAreaView::activeAlways);
    MovePointer(Inside());
    ASSERT_TRUE(WaitFor([&] { return state->entered == 1; }));
}

TEST_F(HoverFixture, AnInactiveWindowIgnoresThePointer)
{
    QWidget other;
    other.setGeometry(700, 100, 200, 200);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return other.isActiveWindow() && !window.isActiveWindow(); }));
    MovePointer(Inside());
    // Give an enter every chance to arrive.
    WaitFor([&] { return state->entered > 0; }, 500);
    EXPECT_EQ(state->entered, 0);
}

} // namespace HoverTest
