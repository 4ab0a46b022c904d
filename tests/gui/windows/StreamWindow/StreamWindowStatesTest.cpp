// The pop-out window's arithmetic and states, apart from any window.
#include <gtest/gtest.h>

#include "windows/StreamWindow/StreamWindowStates.h"

namespace {

// Checks the calculations behind the pop-out window: where it first opens, where its left edge
// goes when it is restored, and which window state each request applies. The geometry cases are
// independent of one another, while a state case replays its steps on one object, so a step's
// result depends on those before it.
struct WindowStartCase {
    QRect available;
    QRect expected;
};

TEST(StreamWindowGeometry, ANewWindowTakesSeventyPercentCentred)
{
    // On a width of 2560, 70 percent is 1792 and the left edge is (2560 - 1792) / 2 = 384. The
    // offset is added to the area's own origin: 1920 + 288 = 2208 on the second screen. Halves are
    // dropped: (1440 - 1007) / 2 = 216.5 gives 216.
    const WindowStartCase cases[] = {
        {{0, 0, 2560, 1440}, {384, 216, 1792, 1007}},
        {{0, 0, 1280, 720}, {192, 108, 896, 503}},
        // A second screen to the right, under a 30-pixel top panel.
        {{1920, 30, 1920, 1050}, {2208, 187, 1344, 735}},
    };
    for (const WindowStartCase& c : cases)
        EXPECT_EQ(StreamWindowGeometry::StartGeometry(c.available), c.expected) << c.available.x();
}

struct RestoreCase {
    // mouseX counts from the window's left edge, not the screen's: pressed at 0, a window at 100
    // stays at 100.
    int oldX, mouseX, oldWidth, newWidth, expectedX;
};

// The expected left edge is oldX + mouseX - mouseX * newWidth / oldWidth, for example 0 + 1000 -
// 1000 * 1000 / 2000 = 500.
TEST(StreamWindowGeometry, ARestoredWindowKeepsThePressedPointUnderThePointer)
{
    const RestoreCase cases[] = {
        // Pressed at 1000 of 2000 on a window at 0 that comes back 1000 wide: the point is at 500.
        {0, 1000, 2000, 1000, 500},
        {100, 0, 2000, 1000, 100},
        {0, 1999, 2000, 600, 1999 - 1999 * 600 / 2000},
        // No width to scale by: taken as 1.
        {10, 5, 0, 600, 10 + 5 - 3000},
    };
    for (const RestoreCase& c : cases)
        EXPECT_EQ(StreamWindowGeometry::RestoredX(c.oldX, c.mouseX, c.oldWidth, c.newWidth), c.expectedX);
}

// A sequence of requests and the state each applies (NoApply when the window is left as it is).
constexpr int kNoApply = -1;
struct Step {
    enum { FullScreen, Maximized } what;
    bool on;
    int applied;
    Qt::WindowState current;
};

struct StateCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<Step> steps;
};

class StreamWindowStateSequence : public testing::TestWithParam<StateCase> {};

TEST_P(StreamWindowStateSequence, AppliesOnlyChangesAndReturnsToThePreviousState)
{
    StreamWindowStates states;
    for (const Step& step : GetParam().steps) {
        const auto applied = step.what == Step::FullScreen ? states.SetFullScreen(step.on) : states.SetMaximized(step.on);
        // An empty result means there is nothing to apply; it maps to -1, which no Qt window state
        // uses.
        EXPECT_EQ(applied ? int(*applied) : kNoApply, step.applied);
        EXPECT_EQ(states.Current(), step.current);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, StreamWindowStateSequence,
    testing::Values(
        StateCase{"FullScreenFromMaximisedReturnsToMaximised",
                  {{Step::Maximized, true, Qt::WindowMaximized, Qt::WindowMaximized},
                   {Step::FullScreen, true, Qt::WindowFullScreen, Qt::WindowFullScreen},
                   {Step::FullScreen, false, Qt::WindowMaximized, Qt::WindowMaximized}}},
        StateCase{"FullScreenFromWindowedReturnsToWindowed",
                  {{Step::FullScreen, true, Qt::WindowFullScreen, Qt::WindowFullScreen},
                   {Step::FullScreen, true, kNoApply, Qt::WindowFullScreen},
                   {Step::FullScreen, false, Qt::WindowNoState, Qt::WindowNoState},
                   {Step::FullScreen, false, kNoApply, Qt::WindowNoState}}},
        StateCase{"MaximisingTwiceChangesNothing",
                  {{Step::Maximized, true, Qt::WindowMaximized, Qt::WindowMaximized},
                   {Step::Maximized, true, kNoApply, Qt::WindowMaximized},
                   {Step::Maximized, false, Qt::WindowNoState, Qt::WindowNoState}}},
        StateCase{"UnmaximisingAFullScreenWindowLeavesIt",
                  {{Step::FullScreen, true, Qt::WindowFullScreen, Qt::WindowFullScreen},
                   {Step::Maximized, false, kNoApply, Qt::WindowFullScreen}}}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

} // namespace
