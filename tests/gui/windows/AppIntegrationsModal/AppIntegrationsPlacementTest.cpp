// The integration window's following step as a pure decision: when it shows, minimises, stays on top,
// moves to the application's corner, and when the user's drag pins it where it was dropped.
#include <gtest/gtest.h>

#include "windows/AppIntegrationsModal/AppIntegrationsPlacement.h"

namespace {

using namespace AppIntegrationsPlacement;

// The name becomes the gtest case name through the generator at the end of the suite, so it must
// be unique and hold only letters and digits.
struct PlacementCase {
    const char* name;
    Inputs in;
    Decision expected;
};

// A window standing exactly at its offset from an application that has not moved, so position
// gives no reason to move or pin. Each case then changes only the inputs it is about.
Inputs AtPlace(QWindow::Visibility visibility, bool front)
{
    Inputs in;
    in.applicationInFront = front;
    in.visibility = visibility;
    in.applicationPosition = {100, 100};
    in.lastApplicationPosition = {100, 100};
    in.windowPosition = QPoint(100, 100) + kOffset;
    return in;
}

// The default for last equals the application position set by AtPlace. A case that moves the
// application has to pass the new position here, because the decision hands it on for the next
// step.
Decision Expect(bool onTop, Show show, QPoint last = {100, 100})
{
    Decision d;
    d.stayOnTop = onTop;
    d.show = show;
    d.lastApplicationPosition = last;
    return d;
}

// The case is taken by value, so the change edits a copy. It is a plain function pointer, so the
// lambdas passed in cannot capture.
PlacementCase With(PlacementCase c, void (*change)(PlacementCase&))
{
    change(c);
    return c;
}

class Placement : public testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, Decides)
{
    EXPECT_EQ(Decide(GetParam().in), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Placement,
    testing::Values(
        PlacementCase{"ApplicationInFrontShowsAHiddenWindowOnTop", AtPlace(QWindow::Minimized, true),
                      Expect(true, Show::Normal)},
        PlacementCase{"AlreadyShownStaysAsItIs", AtPlace(QWindow::Windowed, true), Expect(true, Show::Keep)},
        PlacementCase{"ApplicationBehindMinimises", AtPlace(QWindow::Windowed, false), Expect(false, Show::Minimized)},
        With({"AnOpenMenuKeepsItShown", AtPlace(QWindow::Windowed, false), Expect(false, Show::Keep)},
             [](PlacementCase& c) { c.in.popupOpen = true; }),
        With({"FocusKeepsItShown", AtPlace(QWindow::Windowed, false), Expect(false, Show::Keep)},
             [](PlacementCase& c) { c.in.windowActive = true; }),
        With({"OwnMinimiseIsRemembered", AtPlace(QWindow::Minimized, true), Expect(true, Show::Keep)},
             [](PlacementCase& c) {
                 // Without this flag the inputs equal those of the first case, which expects
                 // Show::Normal.
                 c.in.manuallyMinimized = true;
                 c.expected.manuallyMinimized = true;
             }),
        With({"RestoredByTheUserForgetsTheMinimise", AtPlace(QWindow::Windowed, true), Expect(true, Show::Keep)},
             [](PlacementCase& c) { c.in.manuallyMinimized = true; }),
        With({"TheApplicationMovedAndTheWindowFollows", AtPlace(QWindow::Windowed, true),
              Expect(true, Show::Keep, {300, 200})},
             [](PlacementCase& c) {
                 // The corner goes from (100, 100) to (300, 200), and the offset of (50, 110)
                 // gives (350, 310).
                 c.in.applicationPosition = {300, 200};
                 c.expected.moveTo = QPoint(350, 310);
             }),
        With({"ADragWhileTheApplicationStandsPins", AtPlace(QWindow::Windowed, true), Expect(true, Show::Keep)},
             [](PlacementCase& c) {
                 // Away from its place at (150, 210) while the application stands still: with the
                 // drag flag this pins the window, and no move is expected.
                 c.in.windowPosition = {700, 500};
                 c.in.frameWasDragged = true;
                 c.expected.dragged = true;
             }),
        With({"APinnedWindowStaysWhenTheApplicationMoves", AtPlace(QWindow::Windowed, true),
              Expect(true, Show::Keep, {400, 400})},
             [](PlacementCase& c) {
                 // Pinned by an earlier step: no move is expected, yet the last application
                 // position still advances to (400, 400).
                 c.in.windowPosition = {700, 500};
                 c.in.dragged = true;
                 c.in.applicationPosition = {400, 400};
                 c.expected.dragged = true;
             }),
        With({"MovedWithoutADragGoesBack", AtPlace(QWindow::Windowed, true), Expect(true, Show::Keep)},
             [](PlacementCase& c) {
                 // The same displacement as in the drag case but without the drag flag, so the
                 // window returns to (150, 210).
                 c.in.windowPosition = {700, 500};
                 c.expected.moveTo = QPoint(150, 210);
             }),
        With({"ADragDuringAnApplicationMoveDoesNotPin", AtPlace(QWindow::Windowed, true),
              Expect(true, Show::Keep, {120, 100})},
             [](PlacementCase& c) {
                 c.in.windowPosition = {700, 500};
                 c.in.frameWasDragged = true;
                 // The application moved 20 pixels in the same step, so following wins over the
                 // drag: (120 + 50, 100 + 110) is (170, 210).
                 c.in.applicationPosition = {120, 100};
                 c.expected.moveTo = QPoint(170, 210);
             })),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

} // namespace
