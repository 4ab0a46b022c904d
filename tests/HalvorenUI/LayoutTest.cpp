/*
 * Builds small widget trees, lays them out with constraints and compares the resulting geometry
 * with figures worked out by hand. Parent supplies a shown widget of known size and forces layout
 * to finish at once, while Sized supplies a view whose only wish is its size hint. Constraints are
 * made first and take effect when activated, so most cases follow the order of build, activate,
 * lay out, compare. The later cases check helpers around layout: child controllers, editing keys,
 * centres, appearance callbacks, a window holder and labels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "HalvorenUI/Layout/AnchorLayout.h"
#include "HalvorenUI/Layout/ViewHelpers.h"
#include "base/AutoClosing.h"
#include "base/ViewController.h"

using namespace HalvorenUI;

namespace LayoutTest {

// A shown parent of a fixed size, laid out at once.
struct Parent {
    QWidget widget;
    explicit Parent(QSize size)
    {
        widget.resize(size);
        widget.show();
    }
    // Posted events go first so that pending child and layout requests are seen, activate() then
    // computes geometry without waiting for the event loop, and the last call delivers whatever
    // that posted. A widget without a layout only has its events delivered.
    void layOut()
    {
        QApplication::sendPostedEvents();
        if (widget.layout())
            widget.layout()->activate();
        QApplication::sendPostedEvents();
    }
};

// A view that asks for a fixed size.
struct Sized : QWidget {
    // Only the hint is given, with no minimum or maximum, so constraints are free to stretch or
    // shrink the view.
    explicit Sized(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    QSize hint_;
};

TEST(LayoutTest, EdgesWithInsetsPlaceAViewInsideItsParent)
{
    struct Case {
        const char* name;
        EdgeInsets insets;
        QRect expected;
    };
    // Insets are written top, leading, bottom, trailing. With {10, 20, 30, 40} in 400 by 300 the
    // view starts at x 20, y 10 and measures 400 - 20 - 40 = 340 by 300 - 10 - 30 = 260. Negative
    // insets add instead: 400 + 5 + 5 = 410.
    const Case cases[] = {
        {"no insets", {}, QRect(0, 0, 400, 300)},
        {"10, 20, 30, 40", {10, 20, 30, 40}, QRect(20, 10, 340, 260)},
        {"negative insets reach outside", {-5, -5, -5, -5}, QRect(-5, -5, 410, 310)},
    };
    for (const Case& c : cases) {
        Parent parent({400, 300});
        auto* child = new QWidget(&parent.widget);
        setEdgesEqualTo(child, &parent.widget, c.insets);
        parent.layOut();
        EXPECT_EQ(child->geometry(), c.expected) << c.name;
    }
    // Only the attributes and constants are compared, so no views are needed. Bottom and trailing
    // constants are negated because an inset of 30 moves the bottom edge up, towards smaller y.
    Constraints made = edgesEqualTo(nullptr, nullptr, {10, 20, 30, 40});
    std::vector<std::pair<Attribute, double>> constants;
    for (const auto& constraint : made)
        constants.emplace_back(constraint->firstAttribute, constraint->constant);
    EXPECT_EQ(constants, (std::vector<std::pair<Attribute, double>>{
                             {Attribute::top, 10}, {Attribute::leading, 20}, {Attribute::bottom, -30}, {Attribute::trailing, -40}}));
}

TEST(LayoutTest, ViewsFollowTheirParentWhenItIsResized)
{
    Parent parent({200, 100});
    auto* child = new QWidget(&parent.widget);
    setEdgesEqualTo(child, &parent.widget, {5, 5, 5, 5});
    parent.layOut();
    // The constraints are not activated again: the second pass must work from the new parent size,
    // giving 300 - 10 = 290 by 180 - 10 = 170.
    parent.widget.resize(300, 180);
    parent.layOut();
    EXPECT_EQ(child->geometry(), QRect(5, 5, 290, 170));
}

TEST(LayoutTest, SizesCentresAndTheTitleCentringAtNineTenths)
{
    Parent parent({400, 200});
    auto* box = new Sized({10, 10});
    box->setParent(&parent.widget);
    // Centring 100 by 40 in 400 by 200 puts the corner at (400 - 100) / 2 = 150 and (200 - 40) / 2
    // = 80.
    activate(buildConstraints({sizeEqualTo(box, {100, 40}), centerEqualTo(box, &parent.widget)}));
    auto* title = new Sized({80, 20});
    title->setParent(&parent.widget);
    activate({makeConstraint(title, Attribute::leading, Relation::equal, &parent.widget, Attribute::leading, 1, 16)});
    // The parent's middle is at 100, so the title's centre goes to 90, and half its height of 20
    // above that gives a top of 80.
    centerVertically(title, &parent.widget);
    parent.layOut();
    EXPECT_EQ(box->geometry(), QRect(150, 80, 100, 40));
    // Its size from its own size hint; its centre at 0.9 × 100.
    EXPECT_EQ(title->geometry(), QRect(16, 80, 80, 20));
}

// Each case puts competing widths on one view. The higher priority wins whatever the order of the
// list, a low width applies when nothing stronger speaks, and the size hint decides when there is
// no width at all.
TEST(LayoutTest, HigherPrioritiesWinAndLowOnesFillWhatIsLeft)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, float>> widths;
        bool pinned;
        int expected;
    };
    const Case cases[] = {
        {"low only", {{100, Priority::low}}, false, 100},
        {"high over low", {{100, Priority::low}, {50, Priority::defaultHigh}}, false, 50},
        {"order written does not matter", {{50, Priority::defaultHigh}, {100, Priority::low}}, false, 50},
        {"pinned edges over a low width", {{100, Priority::low}}, true, 380},
        {"nothing: the size hint", {}, false, 30},
    };
    for (const Case& c : cases) {
        Parent parent({400, 100});
        auto* view = new Sized({30, 30});
        view->setParent(&parent.widget);
        // Present in every case, so that even the one without widths goes through the constraint
        // layout.
        Constraints constraints{makeConstraint(view, Attribute::top, Relation::equal, &parent.widget, Attribute::top)};
        for (auto [width, priority] : c.widths)
            constraints.push_back(makeConstraint(view, Attribute::width, Relation::equal, width, priority));
        if (c.pinned) {
            // With both edges pinned 10 inside a parent of 400 the width is 400 - 10 - 10 = 380,
            // which must beat the low priority 100.
            constraints.push_back(makeConstraint(view, Attribute::leading, Relation::equal, &parent.widget, Attribute::leading, 1, 10));
            constraints.push_back(makeConstraint(view, Attribute::trailing, Relation::equal, &parent.widget, Attribute::trailing, 1, -10));
        }
        activate(constraints);
        parent.layOut();
        EXPECT_EQ(view->width(), c.expected) << c.name;
    }
}

TEST(LayoutTest, InequalitiesClampAndRequiredSizesHoldInAnyLayout)
{
    Parent parent({400, 100});
    auto* atLeast = new Sized({30, 30});
    atLeast->setParent(&parent.widget);
    auto* atMost = new Sized({300, 30});
    atMost->setParent(&parent.widget);
    // One hint lies below its lower bound, 30 against 120, and the other above its upper bound,
    // 300 against 200, so each view ends exactly at its bound. The second hangs 4 below the first,
    // whose hinted height is 30, hence y 34.
    activate({makeConstraint(atLeast, Attribute::width, Relation::greaterOrEqual, 120, Priority::defaultHigh),
              makeConstraint(atMost, Attribute::width, Relation::lessOrEqual, 200, Priority::defaultHigh),
              makeConstraint(atMost, Attribute::top, Relation::equal, atLeast, Attribute::bottom, 1, 4)});
    parent.layOut();
    EXPECT_EQ(atLeast->width(), 120);
    EXPECT_EQ(atMost->width(), 200);
    EXPECT_EQ(atMost->y(), 34);
    // A required constant size becomes the view's own limits.
    QWidget fixed;
    // This widget has no parent and no layout, so the size can only hold if it is written to the
    // widget's minimum and maximum.
    setHeightEqualTo(&fixed, 64);
    setWidthEqualTo(&fixed, 44);
    EXPECT_EQ(fixed.minimumSize(), QSize(44, 64));
    EXPECT_EQ(fixed.maximumSize(), QSize(44, 64));
}

TEST(LayoutTest, SiblingsFollowEachOther)
{
    Parent parent({400, 100});
    auto* first = new Sized({50, 20});
    first->setParent(&parent.widget);
    auto* second = new Sized({60, 20});
    second->setParent(&parent.widget);
    // Written before the sibling it follows is placed.
    activate({makeConstraint(second, Attribute::leading, Relation::equal, first, Attribute::trailing, 1, 8),
              makeConstraint(second, Attribute::centerY, Relation::equal, first, Attribute::centerY)});
    // The first view spans x 10 to 60, so the second starts at 60 + 8 = 68. Both are 20 high and
    // share a centre, so the second also lands at y 30 without a top constraint of its own.
    activate({makeConstraint(first, Attribute::leading, Relation::equal, &parent.widget, Attribute::leading, 1, 10),
              makeConstraint(first, Attribute::top, Relation::equal, &parent.widget, Attribute::top, 1, 30)});
    parent.layOut();
    EXPECT_EQ(second->geometry(), QRect(68, 30, 60, 20));
}

TEST(LayoutTest, TheBuilderFlattensInOrderAndSkipsFalseConditions)
{
    QWidget parent, view;
    const bool wide = false;
    // Both arms of a conditional must have one type, hence the ConstraintGroup wrappers. An empty
    // optional adds nothing to the list, and a group of several constraints is spliced in at its
    // place.
    Constraints built = buildConstraints(
        {makeConstraint(&view, Attribute::top, Relation::equal, &parent, Attribute::top),
         wide ? ConstraintGroup(makeConstraint(&view, Attribute::width, Relation::equal, 500)) : ConstraintGroup(std::nullopt),
         !wide ? ConstraintGroup(centerEqualTo(&view, &parent)) : ConstraintGroup(sizeEqualTo(&view, {1, 1}))});
    std::vector<Attribute> attributes;
    for (const auto& constraint : built)
        attributes.push_back(constraint->firstAttribute);
    EXPECT_EQ(attributes, (std::vector<Attribute>{Attribute::top, Attribute::centerX, Attribute::centerY}));
    EXPECT_TRUE(buildConstraints({}).empty());
}

TEST(LayoutTest, AddPutsTheSubviewInBeforeItsConstraintsAndReturnsTheParent)
{
    Parent parent({200, 200});
    auto* sub = new QWidget;
    bool hadParent = false;
    // The callback must see the subview already parented, because constraints between the two only
    // make sense inside one tree. The insets then give x 2, y 1 and 200 - 2 - 4 = 194 by 200 - 1 -
    // 3 = 196.
    QWidget* returned = add<QWidget, QWidget>(&parent.widget, sub, [&](QWidget* p, QWidget* s) {
        hadParent = s->parentWidget() == p;
        return edgesEqualTo(s, p, {1, 2, 3, 4});
    });
    parent.layOut();
    EXPECT_EQ(returned, &parent.widget);
    EXPECT_TRUE(hadParent);
    EXPECT_EQ(sub->geometry(), QRect(2, 1, 194, 196));
}

TEST(LayoutTest, AChildControllersViewFillsItsContainer)
{
    HalvorenBase::ViewController parent, child;
    parent.view()->resize(300, 200);
    parent.view()->show();
    addChild(&parent, &child);
    // Activated directly, since no event loop runs here to do it.
    parent.view()->layout()->activate();
    EXPECT_EQ(child.parentViewController(), &parent);
    EXPECT_EQ(parent.childViewControllers().size(), 1);
    EXPECT_EQ(child.view()->geometry(), QRect(0, 0, 300, 200));
    // Removal must undo both links: the view loses its parent widget and the controller leaves the
    // parent's list.
    removeChild(&child);
    EXPECT_EQ(child.view()->parentWidget(), nullptr);
    EXPECT_TRUE(parent.childViewControllers().isEmpty());
}

TEST(LayoutTest, KeyEquivalentsReachTheFocusedField)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    // A widget takes the keyboard focus only inside the active window, so the window is made
    // active before setFocus().
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // QLineEdit::setText() clears the undo history, so the deletion below is the only step to undo
    // and Ctrl+Z leads back to "abc".
    field->setText("abc");
    field->selectAll();
    field->del();
    ASSERT_EQ(field->text(), "");
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int key;
        bool handled;
        const char* text;
    };
    // The cases share one field and depend on their order: undo restores "abc", redo empties the
    // field again, and the two unhandled keys must leave it empty.
    const Case cases[] = {
        {"Ctrl+Z undoes", Qt::ControlModifier, Qt::Key_Z, true, "abc"},
        {"Ctrl+Shift+Z redoes", Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z, true, ""},
        {"Ctrl+Alt+C is not one", Qt::ControlModifier | Qt::AltModifier, Qt::Key_C, false, ""},
        {"a plain key is not one", Qt::NoModifier, Qt::Key_A, false, ""},
    };
    for (const Case& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(handleKeyEquivalent(field, &event), c.handled) << c.name;
        EXPECT_EQ(field->text(), c.text) << c.name;
    }
    // The same combination as the first case, but on release: handling it too would undo twice for
    // one keystroke.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(handleKeyEquivalent(field, &release));
}

TEST(LayoutTest, WritingTheCentreMovesTheViewAndReadsBack)
{
    // A widget's position is whole pixels, so an odd size cannot be centred exactly. A width of 41
    // asks for x = 100 - 20.5 = 79.5, and either neighbour puts the centre half a pixel off, which
    // is the tolerance allowed below. The empty size checks that nothing depends on a positive
    // width.
    for (QSize size : {QSize(40, 20), QSize(41, 21), QSize(0, 0)}) {
        QWidget view;
        view.resize(size);
        setCenter(&view, QPointF(100, 50));
        EXPECT_EQ(view.size(), size);
        EXPECT_NEAR(center(&view).x(), 100, 0.5);
        EXPECT_NEAR(center(&view).y(), 50, 0.5);
    }
}

TEST(LayoutTest, AControllerLoadsItsViewOnceAndHearsItAppearAndDisappear)
{
    // Every override writes to one list, so the comparison at the end covers order, repeats and
    // omissions together.
    struct Recording : HalvorenBase::ViewController {
        std::vector<std::string> calls;
        QWidget* loadView() override
        {
            calls.push_back("load");
            return new QWidget;
        }
        void viewDidLoad() override { calls.push_back("didLoad"); }
        void viewWillAppear() override { calls.push_back("willAppear"); }
        void viewDidAppear() override { calls.push_back("didAppear"); }
        void viewWillDisappear() override { calls.push_back("willDisappear"); }
        void viewDidDisappear() override { calls.push_back("didDisappear"); }
    };
    Recording controller;
    EXPECT_FALSE(controller.isViewLoaded());
    QWidget* view = controller.view();
    // The second call must return the same widget; a repeated load would also show as a second
    // "load" in the list.
    EXPECT_EQ(controller.view(), view);
    view->show();
    view->hide();
    // No events are processed between show(), hide() and this check, so the callbacks have to run
    // within those calls.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"load", "didLoad", "willAppear", "didAppear",
                                                          "willDisappear", "didDisappear"}));
}

TEST(LayoutTest, ANewWindowInAHolderClosesTheOneBefore)
{
    QWidget first, second;
    first.show();
    second.show();
    {
        // The inner scope makes the holder end before the widgets do, so the closing done by its
        // destructor can be observed. The widgets live on the stack, so the holder may close them
        // but must not delete them.
        HalvorenBase::WeakAutoClosing<QWidget> holder(&first);
        holder = &second;
        EXPECT_FALSE(first.isVisible());
        EXPECT_TRUE(second.isVisible());
    }
    EXPECT_FALSE(second.isVisible());
}

TEST(LayoutTest, ALabelIsPlainText)
{
    // The label comes back without a parent, so the caller owns it.
    std::unique_ptr<QLabel> field(label("Title"));
    EXPECT_EQ(field->text(), "Title");
    EXPECT_EQ(field->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(field->frameShape(), QFrame::NoFrame);
}

} // namespace LayoutTest
