/*
 * Drives the controls offscreen from the host's point of view: synthetic mouse events go straight
 * to a widget, and the tests then read back its state through accessors. Clicks on buttons are
 * sent to the ripple overlay, since that is the child which takes them. Animated values are
 * checked either by polling with WaitFor until they land, or by letting a fixed time pass where
 * nothing is expected to change. Most behaviour is laid out as tables of cases, each naming its
 * row in the failure message. The toast tests share a fixture that shortens a static timeout and
 * puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>

#include "HalvorenUI/Assets/Colors.h"
#include "HalvorenUI/Controls/BadgeCounterView.h"
#include "HalvorenUI/Controls/HoverButton.h"
#include "HalvorenUI/Controls/LogoAnimation.h"
#include "HalvorenUI/Controls/ProgressButton.h"
#include "HalvorenUI/Controls/RingProgressIndicatorView.h"
#include "HalvorenUI/Controls/Toast.h"
#include "HalvorenUI/Style/Layer.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace ControlsTest {

// Delivers one left-button event synchronously, so its handlers have run by the time this returns.
// The position is local to the view and is not hit-tested, which lets a release land outside the
// view's bounds. On a release the pressed-buttons set is empty, as Qt reports it once the button
// has gone up.
void Mouse(QWidget* view, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// The predicate is never true, so the wait always runs to its full length while animations and
// timers go on. Meant for checking that something stays put or does not happen; where a condition
// can be awaited, WaitFor is quicker.
void Settle(int ms)
{
    WaitFor([] { return false; }, ms);
}

TEST(RippleEffectViewTest, Clicks)
{
    struct Case {
        const char* name;
        bool enabled;
        // In view coordinates. The view is 200 wide, so x = 250 is a release outside it, which
        // still flashed on the press but must not count as a click.
        QPointF releaseAt;
        int actions;
        bool flashes;
    };
    const Case cases[] = {
        {"inside", true, {50, 20}, 1, true},
        {"released outside", true, {250, 20}, 0, true},
        {"disabled", false, {50, 20}, 0, false},
    };
    for (const Case& c : cases) {
        RippleEffectView ripple;
        ripple.resize(200, 40);
        int actions = 0;
        ripple.onAction = [&] { ++actions; };
        ripple.setActionEnabled(c.enabled);
        Mouse(&ripple, QEvent::MouseButtonPress, {30, 10});
        // A fixed pause rather than a condition, because the disabled case has no change to wait
        // for: its opacity must still be low after the time an enabled flash needs to peak.
        Settle(400);
        EXPECT_EQ(ripple.backgroundOpacity() > 0.99, c.flashes) << c.name;
        if (c.flashes) {
            EXPECT_EQ(ripple.ripplePosition(), QPointF(30, 10)) << c.name;
            // Half the larger side, doubled: the ripple reaches across the view.
            EXPECT_DOUBLE_EQ(ripple.rippleDiameter() * ripple.rippleScale(), 200) << c.name;
        }
        Mouse(&ripple, QEvent::MouseButtonRelease, c.releaseAt);
        EXPECT_EQ(actions, c.actions) << c.name;
        // Both values have to come back to rest exactly, not just nearly. The disabled case meets
        // this at once, having never left it.
        EXPECT_TRUE(WaitFor([&] { return ripple.backgroundOpacity() == 0 && ripple.rippleScale() == 1; })) << c.name;
    }
}

// Releases while the opacity is still rising. A fade that started from full opacity instead of the
// current value would show as a jump in brightness.
TEST(RippleEffectViewTest, AReleaseMidFlashFadesFromTheOpacityReached)
{
    RippleEffectView ripple;
    ripple.resize(100, 40);
    Mouse(&ripple, QEvent::MouseButtonPress, {10, 10});
    // Past 0.1 the flash has begun but is not finished. It must be an ASSERT, as the rest says
    // nothing about a flash that never started.
    ASSERT_TRUE(WaitFor([&] { return ripple.backgroundOpacity() > 0.1; }));
    Mouse(&ripple, QEvent::MouseButtonRelease, {10, 10});
    // Read straight after the release with no event loop turn between, so this is the value the
    // fade starts from.
    const double reached = ripple.backgroundOpacity();
    EXPECT_LT(reached, 1.0);
    // Never brighter than where the press left it.
    double highest = 0;
    // The result is dropped on purpose: the predicate is used to sample the opacity on each poll,
    // and the check is made on the peak afterwards.
    WaitFor([&] {
        highest = std::max(highest, ripple.backgroundOpacity());
        return ripple.backgroundOpacity() == 0;
    });
    EXPECT_LE(highest, reached + 1e-9);
}

// The press is accepted while enabled, then the release arrives disabled. That release neither
// runs the action nor retracts the flash, so the ripple stays lit until a Leave event clears it.
TEST(RippleEffectViewTest, DisabledBetweenPressAndReleaseHoldsUntilThePointerLeaves)
{
    RippleEffectView ripple;
    ripple.resize(100, 40);
    int actions = 0;
    ripple.onAction = [&] { ++actions; };
    Mouse(&ripple, QEvent::MouseButtonPress, {10, 10});
    ripple.setActionEnabled(false);
    Mouse(&ripple, QEvent::MouseButtonRelease, {10, 10});
    Settle(400);
    EXPECT_GT(ripple.backgroundOpacity(), 0.99);
    EXPECT_EQ(actions, 0);
    // No real pointer is involved here, so the Leave has to be sent by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&ripple, &leave);
    EXPECT_TRUE(WaitFor([&] { return ripple.backgroundOpacity() == 0; }));
}

// Checks which parts appear for each mix of title and image. A null or empty title counts as no
// title, so an image with an empty one fills the whole button just like an image alone.
TEST(HoverButtonTest, Layout)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    const QIcon icon(pixmap);
    struct Case {
        const char* name;
        std::optional<QString> title;
        bool withImage;
        std::optional<QSize> imageSize;
        HoverButton::ImagePosition position;
        HoverButton::ContentPosition content;
        // A content stack is expected only when image and title are both shown; with one of them
        // or neither, contentStack() is null.
        bool imageShown, titleShown, stacked;
    };
    const Case cases[] = {
        {"image and empty title", QString(), true, std::nullopt, HoverButton::ImagePosition::left,
         HoverButton::ContentPosition::fill, true, false, false},
        {"title only", QStringLiteral("Title"), false, std::nullopt, HoverButton::ImagePosition::left,
         HoverButton::ContentPosition::fill, false, true, false},
        {"image right of title", QStringLiteral("Title"), true, QSize(16, 16), HoverButton::ImagePosition::right,
         HoverButton::ContentPosition::fill, true, true, true},
        {"neither", std::nullopt, false, std::nullopt, HoverButton::ImagePosition::left,
         HoverButton::ContentPosition::center, false, false, false},
    };
    for (const Case& c : cases) {
        QWidget window;
        int actions = 0;
        auto* button = new HoverButton(c.title, c.withImage ? icon : QIcon(), c.imageSize, c.position, c.content,
                                       std::nullopt, std::nullopt, [&] { ++actions; });
        button->setParent(&window);
        button->setGeometry(0, 0, 200, 60);
        window.resize(200, 60);
        // isVisible() is true only when the ancestors are shown as well, so the window must be on
        // screen before the checks below.
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(button->imageView()->isVisible(), c.imageShown) << c.name;
        EXPECT_EQ(button->titleLabel()->isVisible(), c.titleShown) << c.name;
        EXPECT_EQ(button->contentStack() != nullptr, c.stacked) << c.name;
        if (c.stacked) {
            // Title first, spacing 12, 4 inside the button's edges.
            EXPECT_LT(button->titleLabel()->x(), button->imageView()->x()) << c.name;
            // x plus width is the first pixel past the title, so the difference is exactly the gap
            // between the two.
            EXPECT_EQ(button->imageView()->x() - (button->titleLabel()->x() + button->titleLabel()->width()), 12) << c.name;
            EXPECT_EQ(button->titleLabel()->x(), 4) << c.name;
            EXPECT_EQ(button->imageView()->size(), QSize(16, 16)) << c.name;
        } else if (c.imageShown) {
            EXPECT_EQ(button->imageView()->geometry(), button->rect()) << c.name;
        }
        // The ripple lies on top of everything and takes the click.
        EXPECT_EQ(button->rippleEffectView()->geometry(), button->rect()) << c.name;
        EXPECT_EQ(button->childAt(QPoint(100, 30)), button->rippleEffectView()) << c.name;
        Mouse(button->rippleEffectView(), QEvent::MouseButtonPress, {100, 30});
        Mouse(button->rippleEffectView(), QEvent::MouseButtonRelease, {100, 30});
        // Holds for the row with neither image nor title too: an empty button is still clickable.
        EXPECT_EQ(actions, 1) << c.name;
    }
}

TEST(HoverButtonTest, CenteredContentKeepsItsSizeAndDisablingGreysTheTitle)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QWidget window;
    int actions = 0;
    auto* button = new HoverButton(QStringLiteral("Go"), QIcon(pixmap), QSize(16, 16), HoverButton::ImagePosition::left,
                                   HoverButton::ContentPosition::center, std::nullopt, std::nullopt, [&] { ++actions; });
    button->setParent(&window);
    button->setGeometry(0, 0, 300, 80);
    window.resize(300, 80);
    window.show();
    QApplication::processEvents();
    QWidget* stack = button->contentStack();
    EXPECT_LT(stack->width(), 300);
    // QRect::center() rounds down in whole pixels: the centre of a 300 wide rect at 0 is (0 + 299)
    // / 2 = 149, hence the tolerance of 1.
    EXPECT_NEAR(stack->geometry().center().x(), 150, 1);
    EXPECT_NEAR(stack->geometry().center().y(), 40, 1);
    button->setActionEnabled(false);
    // Disabling the action is separate from QWidget's enabled flag. The widget stays enabled for
    // Qt and still receives mouse events, so it is the control itself that has to ignore the
    // click.
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->titleLabel()->palette().color(QPalette::WindowText), Colors::disabledTitleText());
    Mouse(button->rippleEffectView(), QEvent::MouseButtonPress, {10, 10});
    Mouse(button->rippleEffectView(), QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(actions, 0);
}

// Walks the ring through its refusals and then its two ways of ending: stopAnimating() fades out
// and clears the groups later, while stop() clears them before it returns.
TEST(RingProgressIndicatorViewTest, StartAndStop)
{
    RingProgressIndicatorView ring;
    ring.startAnimating();
    EXPECT_FALSE(ring.isAnimating()) << "started before its first layout";
    EXPECT_EQ(ring.groupCount(), 0);
    ring.resize(0, 0);
    ring.startAnimating();
    EXPECT_FALSE(ring.isAnimating()) << "zero size draws nothing";
    EXPECT_EQ(ring.groupCount(), 0);
    // Stopping a ring that never started must leave it idle.
    ring.stopAnimating();
    EXPECT_FALSE(ring.isAnimating());

    ring.resize(RingProgressIndicatorView::preferredSize);
    ring.startAnimating();
    // The second start runs over a live animation. Two groups must remain, not four.
    ring.startAnimating();
    EXPECT_TRUE(ring.isAnimating());
    EXPECT_EQ(ring.groupCount(), 2) << "a restart replaces the groups";
    ring.stopAnimating();
    EXPECT_TRUE(ring.isAnimating()) << "until the fade-out ends";
    EXPECT_TRUE(WaitFor([&] { return !ring.isAnimating(); }));
    EXPECT_EQ(ring.groupCount(), 0);

    ring.startAnimating();
    // Checked with no event loop turn after it, so the groups must be gone at once.
    ring.stop();
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_EQ(ring.groupCount(), 0);
}

TEST(ProgressIndicatorViewControllerTest, AnimatesWhileOnScreen)
{
    // Logs the calls in place of drawing. The log lives outside the indicator and is declared
    // before the controller, so it outlasts both the controller and anything destroyed with it.
    // The fixed size is smaller than the view, so that centring can be seen.
    struct Recording : ProgressIndicatorView {
        std::vector<std::string>* calls;
        explicit Recording(std::vector<std::string>* calls) : calls(calls) { setFixedSize(30, 20); }
        void startAnimating() override { calls->push_back("start"); }
        void stopAnimating() override { calls->push_back("stop"); }
    };
    std::vector<std::string> calls;
    auto* indicator = new Recording(&calls);
    ProgressIndicatorViewController controller(indicator);
    QWidget* view = controller.view();
    view->resize(200, 100);
    view->show();
    QApplication::processEvents();
    // In a 200 x 100 view the 30 x 20 indicator belongs at (85, 40). Both centres then round to
    // (99, 49), so they can be compared exactly.
    EXPECT_EQ(indicator->geometry().center(), QRect(0, 0, 200, 100).center());
    view->hide();
    view->show();
    QApplication::processEvents();
    // One call for each change of visibility and in that order; a doubled start or a missing stop
    // fails.
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "stop", "start"}));
}

// Each row sets its colours, performs one act, and then checks layer colour, opacity and clicks
// together.
TEST(ProgressButtonTest, States)
{
    const QColor background = Qt::blue, disabled = Qt::darkGray;
    struct Case {
        const char* name;
        bool withBackground, withDisabled;
        std::function<void(ProgressButton&)> act;
        // False either after setActionEnabled(false) or after setState(disabled) alone. The latter
        // blocks the click but leaves the background and opacity as they were.
        bool clickable;
        QColor layerColor;
        // Dimming to 0.7 stands in for a missing disabled colour. With one set, the colour changes
        // and the opacity stays 1; enabling again must bring it back to 1.
        double opacity;
    };
    const Case cases[] = {
        {"new", false, false, [](ProgressButton&) {}, true, Colors::actionButton(), 1},
        {"enabled with no colour clears", false, false, [](ProgressButton& b) { b.setActionEnabled(true); }, true,
         Qt::transparent, 1},
        {"disabled with a disabled colour", true, true, [](ProgressButton& b) { b.setActionEnabled(false); }, false,
         disabled, 1},
        {"disabled without one is dimmed", true, false, [](ProgressButton& b) { b.setActionEnabled(false); }, false,
         background, 0.7},
        {"disabled state while enabled", true, false,
         [](ProgressButton& b) { b.setState(ProgressButton::State::disabled); }, false, background, 1},
        {"enabled again is no longer dimmed", true, false,
         [](ProgressButton& b) {
             b.setActionEnabled(false);
             b.setActionEnabled(true);
         },
         true, background, 1},
    };
    for (const Case& c : cases) {
        ProgressButton button(QStringLiteral("GO"));
        button.resize(160, 44);
        int actions = 0;
        button.setOnAction([&] { ++actions; });
        if (c.withBackground)
            button.setBackgroundColor(background);
        if (c.withDisabled)
            button.disabledBackgroundColor = disabled;
        // The colours are set before the act, so a change of state has them to choose from. With
        // none set, enabling clears the layer to transparent even though a new button shows
        // actionButton().
        c.act(button);
        Layer* layer = Layer::of(&button);
        EXPECT_EQ(layer->backgroundColor(), c.layerColor) << c.name;
        EXPECT_DOUBLE_EQ(layer->opacity(), c.opacity) << c.name;
        Mouse(button.rippleEffectView(), QEvent::MouseButtonPress, {10, 10});
        Mouse(button.rippleEffectView(), QEvent::MouseButtonRelease, {10, 10});
        EXPECT_EQ(actions, c.clickable ? 1 : 0) << c.name;
    }
}

TEST(ProgressButtonTest, AnimatingHidesTheTitleAndStillClicks)
{
    QWidget window;
    auto* button = new ProgressButton(QStringLiteral("UPDATE"));
    button->setParent(&window);
    button->setGeometry(0, 0, 160, 40);
    window.show();
    QApplication::processEvents();
    int actions = 0;
    button->setOnAction([&] { ++actions; });
    button->setAnimating(true);
    // isHidden() looks at the label's own flag, whereas isVisible() would also depend on the
    // window around it.
    EXPECT_TRUE(button->titleLabel()->isHidden());
    EXPECT_TRUE(button->activityIndicator()->isAnimating());
    EXPECT_EQ(button->activityIndicator()->size(), QSize(28, 28));
    Mouse(button->rippleEffectView(), QEvent::MouseButtonPress, {10, 10});
    Mouse(button->rippleEffectView(), QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(actions, 1);
    button->setAnimating(false);
    EXPECT_FALSE(button->titleLabel()->isHidden());
    // The title is back at once but the indicator first fades out, so its end has to be awaited.
    EXPECT_TRUE(WaitFor([&] { return !button->activityIndicator()->isAnimating(); }));
    // With the action cleared a click must do nothing, and the count stays at 1.
    button->setOnAction({});
    Mouse(button->rippleEffectView(), QEvent::MouseButtonPress, {10, 10});
    Mouse(button->rippleEffectView(), QEvent::MouseButtonRelease, {10, 10});
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button->accessibilityLabel(), QString());
}

TEST(ProgressButtonTest, TheDefaultPresetIsThePlainDarkPalette)
{
    ProgressButton button(QStringLiteral("GO"));
    button.setTrackingViewState(ProgressButtonTrackingViewState::defaultFor(&button));
    // The accessor returns the general type; the colour pairs are members of the concrete one.
    auto* state = dynamic_cast<ProgressButtonTrackingViewState*>(button.trackingViewState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(button.backgroundColor(), Colors::actionButton());
    EXPECT_EQ(state->enabledColor.hover, Colors::actionButtonHover());
    EXPECT_EQ(button.disabledBackgroundColor, Colors::disabledActionButton());
    EXPECT_EQ(state->disabledColor.hover, Colors::disabledActionButton());
    // Called directly, in place of a real pointer. The layer must report the hover colour at once,
    // as no event loop turn follows.
    state->onMouseEntered();
    EXPECT_EQ(Layer::of(&button)->backgroundColor(), Colors::actionButtonHover());
}

// Checks each preset in three places: the button's own colours, the layer that is painted, and the
// hover pairs held by its tracking state.
TEST(ProgressButtonTest, Styles)
{
    struct Case {
        const char* name;
        ViewStyle<ProgressButton> style;
        QColor background, hover, disabledBackground, disabledHover, title;
        double border;
    };
    const Case cases[] = {
        {"action", ProgressButtonStyles::action(), Colors::confirmActionButton(), Colors::confirmActionButtonHover(),
         Colors::disabledActionButton(), Colors::disabledActionButton(), Colors::actionButtonText(), 0},
        {"successAction", ProgressButtonStyles::successAction(), Colors::successAction(), Colors::successActionHover(),
         Colors::disabledActionButton(), Colors::disabledActionButton(), Colors::actionButtonText(), 0},
        {"denyAction", ProgressButtonStyles::denyAction(), Colors::titleText(), Colors::hoverWhite(), Qt::transparent,
         Qt::transparent, Colors::actionButton(), 0},
        {"modalAction", ProgressButtonStyles::modalAction(), Colors::modalConfirmActionButton(),
         Colors::modalConfirmActionButtonHover(), Colors::modalConfirmActionButtonDisabled(),
         Colors::modalConfirmActionButtonDisabledHover(), Colors::modalActionButtonText(), 0},
        {"cancel", ProgressButtonStyles::cancel(), Qt::transparent, Colors::hoverWhite(), Qt::transparent,
         Qt::transparent, Colors::actionButtonText(), 1},
        {"contrast", ProgressButtonStyles::contrast(), Qt::white, Colors::contrastActionButtonHover(),
         Colors::contrastActionButtonHover(), Colors::contrastActionButtonHover(), Qt::black, 0},
    };
    for (const Case& c : cases) {
        ProgressButton button(QStringLiteral("GO"));
        apply(&button, c.style);
        auto* state = dynamic_cast<ProgressButtonTrackingViewState*>(button.trackingViewState());
        // A failed ASSERT returns from the whole test, so the remaining styles are then not
        // checked.
        ASSERT_NE(state, nullptr) << c.name;
        EXPECT_EQ(button.backgroundColor(), c.background) << c.name;
        EXPECT_EQ(Layer::of(&button)->backgroundColor(), c.background) << c.name;
        EXPECT_EQ(state->enabledColor.hover, c.hover) << c.name;
        EXPECT_EQ(button.disabledBackgroundColor, c.disabledBackground) << c.name;
        EXPECT_EQ(state->disabledColor.hover, c.disabledHover) << c.name;
        EXPECT_EQ(button.titleLabel()->palette().color(QPalette::WindowText), c.title) << c.name;
        EXPECT_DOUBLE_EQ(Layer::of(&button)->borderWidth(), c.border) << c.name;
        // Hovering a disabled button animates the disabled pair.
        button.setActionEnabled(false);
        state->onMouseEntered();
        EXPECT_EQ(Layer::of(&button)->backgroundColor(), c.disabledHover) << c.name;
    }
    ProgressButton deny(QStringLiteral("NO"));
    apply(&deny, ProgressButtonStyles::denyAction());
    EXPECT_EQ(deny.activityIndicator()->backgroundColor, Colors::mainBackgound()) << "not the button's background";
    ProgressButton contrast(QStringLiteral("OK"));
    apply(&contrast, ProgressButtonStyles::contrast());
    EXPECT_EQ(contrast.activityIndicator()->foregroundColor, QColor(Qt::black));
    EXPECT_EQ(contrast.activityIndicator()->backgroundColor, QColor(Qt::white));
    // The factories return a raw pointer to a button without a parent, so the caller has to own
    // it.
    std::unique_ptr<ProgressButton> confirm(ProgressButton::confirm(QStringLiteral("YES")));
    // Same background as the modalAction preset, not that of action.
    EXPECT_EQ(confirm->backgroundColor(), Colors::modalConfirmActionButton());
    std::unique_ptr<ProgressButton> cancel(ProgressButton::cancel(QStringLiteral("NO")));
    EXPECT_DOUBLE_EQ(Layer::of(cancel.get())->borderWidth(), 1);
}

TEST(BadgeCounterViewTest, States)
{
    using State = BadgeCounterView::State;
    struct Case {
        const char* name;
        // Applied in order. The first goes in through the constructor and again through
        // setState(), so setting the same state twice must change nothing.
        std::vector<State> states;
        bool hidden;
        QString text;
    };
    const Case cases[] = {
        {"zero count", {State::notifications(0)}, true, "0"},
        {"twelve", {State::notifications(12)}, false, "12"},
        {"negative", {State::notifications(-3)}, false, "-3"},
        {"hidden keeps the text", {State::notifications(5), State::hidden()}, true, "5"},
        {"visible is an empty dot", {State::notifications(5), State::hidden(), State::visible()}, false, ""},
    };
    for (const Case& c : cases) {
        BadgeCounterView badge(c.states.front());
        for (const State& state : c.states)
            badge.setState(state);
        // A widget without a parent counts as hidden until it is shown, so false here means the
        // badge has shown itself. Only a count of zero hides it; -3 stays visible.
        EXPECT_EQ(badge.isHidden(), c.hidden) << c.name;
        EXPECT_EQ(badge.text(), c.text) << c.name;
    }
    BadgeCounterView pill(State::visible());
    pill.resize(20, 14);
    pill.show();
    QApplication::processEvents();
    // Half the height, 14 / 2, which makes the ends fully round.
    EXPECT_DOUBLE_EQ(Layer::of(&pill)->cornerRadius(), 7);
}

TEST(LogoAnimationTest, AStopDuringTheFillStillDrawsTheMarkAndPulsesOnceBeforeFading)
{
    HalvorenLogoAnimationView logo;
    logo.show();
    QApplication::processEvents();
    EXPECT_EQ(logo.animationView()->size(), QSize(95, 106));
    int completions = 0;
    logo.onCompletion = [&] { ++completions; };
    QElapsedTimer clock;
    clock.start();
    logo.startAnimating();
    // The second start must not add a second run, which would show up as an extra completion
    // below.
    logo.startAnimating();
    double bracket = 0, bar = 0, largest = 1;
    // Makes sure the stop lands inside the fill and not before it has begun.
    ASSERT_TRUE(WaitFor([&] { return logo.bracketEnd() > 0; }));
    logo.stopAnimating();
    ASSERT_TRUE(WaitFor([&] {
        bracket = std::max(bracket, logo.bracketEnd());
        bar = std::max(bar, logo.barEnd());
        // The scale counts only while the mark is fully opaque, so any scaling during a fade stays
        // out of the pulse measurement.
        if (logo.markOpacity() == 1)
            largest = std::max(largest, logo.markScale());
        return completions > 0;
    }));
    EXPECT_EQ(bracket, 1);
    EXPECT_EQ(bar, 1);
    EXPECT_GT(largest, 1.05) << "one pulse";
    EXPECT_LT(largest, 1.11);
    // 0.1 s delay, 1 s fill, one 1.4 s pulse, 0.9 s to the clearing.
    EXPECT_GE(clock.elapsed(), 3400);
    EXPECT_EQ(logo.bracketEnd(), 0) << "cleared";
    // Leaves time for a stray second completion to arrive.
    Settle(300);
    EXPECT_EQ(completions, 1);
}

TEST(LogoAnimationTest, ReleasedWhilePulsingCallsNothing)
{
    int completions = 0;
    auto* logo = new HalvorenLogoAnimationView;
    logo->onCompletion = [&] { ++completions; };
    logo->startAnimating();
    // A scale above 1 shows the pulse is under way, so the stop has an ending pending when the
    // view is deleted.
    ASSERT_TRUE(WaitFor([&] { return logo->markScale() > 1.01; }));
    logo->stopAnimating();
    delete logo;
    // Longer than what could remain: at most one 1.4 s pulse plus 0.9 s, or 2.3 s. The completion
    // must have gone with the view.
    Settle(2500);
    EXPECT_EQ(completions, 0);
}

TEST(LogoAnimationTest, TheProgressIndicatorRestartsAndVanishesOnStop)
{
    HalvorenLogoProgresssIndicator indicator;
    EXPECT_EQ(indicator.logoOpacity(), 0);
    indicator.startAnimating();
    ASSERT_TRUE(WaitFor([&] { return indicator.logoOpacity() > 0.5; }));
    indicator.startAnimating();
    // A single turn of the event loop, so little time passes and the opacity is still near the
    // start of the new run.
    QApplication::processEvents();
    EXPECT_LT(indicator.logoOpacity(), 0.5) << "from the beginning again";
    indicator.stopAnimating();
    // An animation left running would have raised the opacity again by now.
    Settle(100);
    EXPECT_EQ(indicator.logoOpacity(), 0);
}

// Toasts with the timeout shortened, over a host window.
struct ToastFixture : ::testing::Test {
    QWidget host;
    // Initialised when the fixture is built, before SetUp() overwrites the static. That value is
    // shared by all toasts, so it has to be restored for later tests.
    std::chrono::milliseconds saved = Toast::timeout;
    void SetUp() override
    {
        Toast::timeout = std::chrono::milliseconds(600);
        host.resize(600, 300);
        host.show();
        QApplication::processEvents();
    }
    // Runs even when an ASSERT ended the test early.
    void TearDown() override { Toast::timeout = saved; }
    QList<Toast*> Toasts() const
    {
        QList<Toast*> toasts;
        // Qt keeps children in stacking order, with the last added or raised at the end, so the
        // topmost toast comes last in the result.
        for (QObject* child : host.children())
            if (auto* toast = dynamic_cast<Toast*>(child))
                toasts.push_back(toast);
        return toasts;
    }
};

TEST_F(ToastFixture, Timeline)
{
    QElapsedTimer clock;
    clock.start();
    // Minus one means the completion has not run yet.
    qint64 completedAt = -1;
    showToast(&host, ToastType::error(QStringLiteral("<b>Network</b> connection lost")), true,
              [&] { completedAt = clock.elapsed(); });
    ASSERT_EQ(Toasts().size(), 1);
    Toast* toast = Toasts().front();
    EXPECT_EQ(toast->messageLabel()->text(), "<b>Network</b> connection lost");
    EXPECT_EQ(toast->messageLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(toast->geometry().height(), 48);
    // QRect::bottom() is the last row inside, hence the + 1. A 48 high toast sits at y = 228, its
    // last row is 275, and 24 pixels stay free below it.
    EXPECT_EQ(toast->geometry().bottom() + 1, 300 - 24);
    EXPECT_NEAR(toast->geometry().center().x(), 300, 1);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(WaitFor([&] { return toast->alpha() == 1; }));
    // Turns null when the toast is destroyed, which is how the end of the fade-out is seen.
    QPointer<Toast> watched(toast);
    ASSERT_TRUE(WaitFor([&] { return completedAt >= 0; }));
    EXPECT_GE(completedAt, 600);
    EXPECT_TRUE(watched) << "still fading out when the completion runs";
    ASSERT_TRUE(WaitFor([&] { return !watched; }));
    EXPECT_GE(clock.elapsed(), 600 + Toast::kFadeMs);
}

// Closing removes the toast early but does not bring the completion forward: that stays tied to
// the timeout and has to survive the toast.
TEST_F(ToastFixture, EarlyCloseStillCompletesAtTheTimeout)
{
    bool completed = false;
    showToast(&host, ToastType::warning(QStringLiteral("Careful")), true, [&] { completed = true; });
    QPointer<Toast> toast = Toasts().front();
    HoverButton* close = toast->closeButton();
    Mouse(close->rippleEffectView(), QEvent::MouseButtonPress, {5, 5});
    Mouse(close->rippleEffectView(), QEvent::MouseButtonRelease, {5, 5});
    ASSERT_TRUE(WaitFor([&] { return !toast; }));
    // Relies on the close and its fade ending within the 600 ms set in SetUp().
    EXPECT_FALSE(completed);
    EXPECT_TRUE(WaitFor([&] { return completed; }));
}

TEST_F(ToastFixture, TwoStackAndEachKeepsItsOwnTimer)
{
    int completions = 0;
    showToast(&host, ToastType::success(QStringLiteral("Saved")), false, [&] { ++completions; });
    // Sets the two timeouts apart: the first runs out about 600 ms after the start, the second at
    // about 800 ms.
    Settle(200);
    showToast(&host, ToastType::success(QStringLiteral("Saved")), true, [&] { ++completions; });
    const QList<Toast*> toasts = Toasts();
    ASSERT_EQ(toasts.size(), 2);
    // The later lies on top, at the same place; the one without a close button is narrower.
    QWidget* top = host.childAt(toasts[1]->geometry().center());
    // childAt() returns the deepest child, which may be a label inside the toast and not the toast
    // itself.
    EXPECT_TRUE(top == toasts[1] || toasts[1]->isAncestorOf(top));
    EXPECT_NEAR(toasts[1]->geometry().center().x(), toasts[0]->geometry().center().x(), 1);
    EXPECT_EQ(toasts[1]->y(), toasts[0]->y());
    EXPECT_EQ(toasts[1]->width() - toasts[0]->width(), 20 + 8);
    EXPECT_TRUE(WaitFor([&] { return completions == 1; }));
    // The first has completed but is still fading out, so both are still children of the host.
    EXPECT_EQ(Toasts().size(), 2);
    EXPECT_TRUE(WaitFor([&] { return completions == 2 && Toasts().empty(); }));
}

} // namespace ControlsTest
