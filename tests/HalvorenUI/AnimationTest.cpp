/*
 * Checks the widget layer's animations and the hover, cell and preview helpers built around it.
 * The animation tests record callbacks in local containers and wait on the event loop until the
 * expected ones have arrived, since a running animation ends only while events are processed. The
 * hover tests call the mouse handlers directly, so they need no real pointer. Colours, geometry
 * and counts are then compared with exact values.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "HalvorenUI/Animation/AnimationCallbacks.h"
#include "HalvorenUI/Cells/VerticallyCentered.h"
#include "HalvorenUI/Hover/Trackable.h"
#include "HalvorenUI/Preview/ViewPreview.h"
#include "support/WaitFor.h"

using namespace HalvorenUI;
using Halvoren::Test::WaitFor;

namespace AnimationTest {

TEST(AnimationTest, CompletionTellsWhetherTheAnimationRanToItsEnd)
{
    struct Case {
        const char* name;
        bool stopEarly;
        bool reverse;
        bool finished;
    };
    const Case cases[] = {
        {"ran to its end", false, false, true},
        {"ran backwards to its start", false, true, true},
        {"removed early", true, false, false},
    };
    for (const Case& c : cases) {
        QWidget view;
        Layer* layer = Layer::of(&view);
        auto* animation = new QVariantAnimation;
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // Ten seconds is far longer than the test takes, so the early case cannot end by itself
        // before it is removed; 20 ms keeps the others short.
        animation->setDuration(c.stopEarly ? 10000 : 20);
        reversed(animation, c.reverse);
        std::vector<std::pair<std::string, bool>> calls;
        startBlock(animation, [&](QVariantAnimation*, bool finished) { calls.emplace_back("start", finished); });
        // The second completionBlock must replace this one. If both were kept, a "replaced" entry
        // would show up in calls, and there would be more than the single delegate expected below.
        completionBlock(animation, [&](QVariantAnimation*, bool) { calls.emplace_back("replaced", true); });
        completionBlock(animation, [&](QVariantAnimation*, bool finished) { calls.emplace_back("complete", finished); });
        EXPECT_EQ(animation->findChildren<AnimationCallbackDelegate*>().size(), 1) << c.name;
        layer->addAnimation("key", animation);
        if (c.stopEarly)
            layer->removeAnimation("key");
        ASSERT_TRUE(WaitFor([&] { return calls.size() == 2; })) << c.name;
        // The start callback reports true in every case; only the completion's flag tells a full
        // run from a removal. Running backwards to the start counts as finished.
        EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"start", true}, {"complete", c.finished}})) << c.name;
    }
}

TEST(AnimationTest, AnAnimationDeletedWhileRunningCompletesUnfinished)
{
    // Declared outside the block, so it is still alive when the view's destruction ends the
    // animation and the callback writes to it.
    std::vector<bool> completions;
    {
        QWidget view;
        auto* animation = new QVariantAnimation;
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(10000);
        completionBlock(animation, [&](QVariantAnimation*, bool finished) { completions.push_back(finished); });
        Layer::of(&view)->addAnimation("key", animation);
    }
    EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST(AnimationTest, PropertyKeysByPath)
{
    EXPECT_EQ(propertyKeyFromRawValue("transform.scale"), PropertyKey::scale);
    // Keys are found by their full path, so the bare last part gives no match.
    EXPECT_EQ(propertyKeyFromRawValue("scale"), std::nullopt);
    EXPECT_EQ(path(PropertyKey::rotationZ), "transform.rotation.z");
    EXPECT_EQ(path(PropertyKey::borderColor), "borderColor");
    QVariantAnimation animation;
    // Setting reversed twice checks that false really restores the forward direction and does not
    // merely leave it alone.
    reversed(&animation, true);
    reversed(&animation, false);
    EXPECT_EQ(animation.direction(), QAbstractAnimation::Forward);
}

TEST(AnimationTest, AColourStateSetsTheFinalColourAtOnceAndReplacesARunningAnimation)
{
    QWidget view;
    Layer* layer = Layer::of(&view);
    const TrackableColorState state{QColor(10, 10, 10), QColor(200, 200, 200)};
    // A null layer must be accepted and do nothing.
    state.animate(nullptr, false);
    state.animate(layer, false);
    // QPointer turns null when the animation is deleted, which is how the test sees later that it
    // was replaced.
    QPointer<QVariantAnimation> entering = layer->animation(kTrackableColorKey);
    ASSERT_TRUE(entering);
    EXPECT_EQ(entering->duration(), 250);
    state.animate(layer, true);
    // Checked without waiting: the layer holds the final colour as soon as the animation starts.
    // True selects the first colour of the state, false the second.
    EXPECT_EQ(layer->backgroundColor(), QColor(10, 10, 10));
    // Replaced: the entering animation is stopped and gone.
    EXPECT_TRUE(WaitFor([&] { return entering.isNull(); }));
    ASSERT_TRUE(WaitFor([&] { return layer->animation(kTrackableColorKey) == nullptr
                                     || layer->animation(kTrackableColorKey)->state() == QAbstractAnimation::Stopped; }));
    EXPECT_EQ(layer->backgroundColor(), QColor(10, 10, 10));
    state.animate(layer, false, PropertyKey::borderColor);
    EXPECT_EQ(layer->borderColor(), QColor(200, 200, 200));
}

// A state that counts the events it receives.
struct Counting : TrackableViewStateProtocol {
    // References to the test's counters, which outlive the state: the view destroys a state when
    // it is replaced, and the counts must still be readable.
    int& entered;
    int& exited;
    Counting(int& e, int& x) : entered(e), exited(x) {}
    void onMouseEntered() override { ++entered; }
    void onMouseExited() override { ++exited; }
};

struct TrackedView : QWidget, Trackable {
    QWidget* trackedView() override { return this; }
};

TEST(AnimationTest, TheStateIsLookedUpAtEveryEvent)
{
    TrackedView view;
    // Two calls must give the same object, so the tracking view is not built anew each time.
    EXPECT_EQ(view.trackingView(), view.trackingView());
    EXPECT_EQ(view.trackingView()->trackingOptions, TrackingAreaView::activeWhenFirstResponder | TrackingAreaView::activeInKeyWindow);
    auto* custom = new TrackingAreaView(TrackingAreaView::activeAlways);
    view.setTrackingView(custom);
    view.addTrackingArea();
    EXPECT_EQ(custom->parentWidget(), &view);
    int firstEntered = 0, firstExited = 0, secondEntered = 0, secondExited = 0;
    // No state: events change nothing.
    custom->onMouseEntered();
    view.setTrackingViewState(std::make_unique<Counting>(firstEntered, firstExited));
    custom->onMouseEntered();
    view.setTrackingViewState(std::make_unique<Counting>(secondEntered, secondExited));
    custom->onMouseExited();
    view.setTrackingViewState(nullptr);
    custom->onMouseExited();
    // The first state saw one enter. The exit came after the swap and went to the second state,
    // and the last exit found no state, hence 1, 0, 0, 1.
    EXPECT_EQ(std::make_tuple(firstEntered, firstExited, secondEntered, secondExited), std::make_tuple(1, 0, 0, 1));
}

TEST(AnimationTest, AHoverStateMakesItsViewLayerBacked)
{
    QWidget view;
    auto state = HoverViewState::defaultFor(&view);
    ASSERT_NE(Layer::existing(&view), nullptr);
    // The normal colour is fully transparent, so the view looks unchanged until the pointer
    // enters.
    EXPECT_EQ(state->color().normal.alpha(), 0);
    state->onMouseEntered();
    EXPECT_EQ(Layer::existing(&view)->backgroundColor(), state->color().hover);
}

TEST(AnimationTest, TitlesAreCentredOnTheirNaturalHeight)
{
    struct Case {
        const char* name;
        QRectF title;
        double natural;
        QRectF expected;
    };
    // The height becomes the natural one and the top moves by half the difference: 10 + (40 - 20)
    // / 2 = 20 for the taller title, 0 + (10 - 20) / 2 = -5 for the shorter. Left edge and width
    // stay.
    const Case cases[] = {
        {"as tall as natural", {4, 10, 100, 20}, 20, {4, 10, 100, 20}},
        {"20 taller", {4, 10, 100, 40}, 20, {4, 20, 100, 20}},
        {"shorter overflows equally", {0, 0, 50, 10}, 20, {0, -5, 50, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verticallyCenteredTitleRect(c.title, c.natural), c.expected) << c.name;
    VerticallyCenteredTextFieldCell cell("12");
    cell.resize(40, 60);
    // Grabbing renders the cell off screen, so its painting code runs without a visible window.
    EXPECT_FALSE(cell.grab().isNull());
}

TEST(AnimationTest, APreviewBuildsItsViewOnce)
{
    int builds = 0;
    ViewPreview<QWidget> preview([&] {
        ++builds;
        return new QWidget;
    });
    // The second call must return the first widget, so the builder runs once.
    EXPECT_EQ(preview.makeView(), preview.makeView());
    EXPECT_EQ(builds, 1);
    delete preview.view();
}

} // namespace AnimationTest
