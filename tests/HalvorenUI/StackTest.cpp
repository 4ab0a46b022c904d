/*
 * Checks which views a stack ends up arranging and where it places them. Views with a chosen size
 * hint go into a stack of known size, the layout is made to run at once, and the geometry is
 * compared with numbers worked out by hand. The stack has to be resized before the layout is
 * forced, because the expected positions follow from that size. Views left in a stack go with it,
 * while views taken out become the test's to delete.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "HalvorenUI/Layout/Stack.h"

using namespace HalvorenUI;

namespace StackTest {

// A bare QWidget without a layout has an invalid size hint, so this one gives the layout a
// preferred size to start from.
struct Sized : QWidget {
    explicit Sized(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }
    QSize hint_;
};

// Flushes queued layout requests first, then redoes the layout now, so geometry can be read
// without running the event loop. The widget must already have a layout.
void LayOut(QWidget& widget)
{
    QApplication::sendPostedEvents();
    widget.layout()->activate();
}

TEST(StackTest, TheViewBlockFlattensViewsListsAndConditionsInOrder)
{
    // The stacks own what they arrange.
    auto *a = new QWidget, *b = new QWidget, *c = new QWidget, *d = new QWidget;
    // The false condition picks the nullopt branch, which adds no entry, so d stays out of this
    // stack and can go into the row further down.
    const bool showsD = false;
    VStack stack({a, std::vector<QWidget*>{b, c}, showsD ? StackedViews(d) : StackedViews(std::nullopt)});
    EXPECT_EQ(stack.arrangedSubviews(), (std::vector<QWidget*>{a, b, c}));
    EXPECT_TRUE(VStack().arrangedSubviews().empty());
    HStack row;
    // The null entry is dropped, leaving d as the row's single view.
    row.addArrangedSubviews({d})->addArrangedSubviews({nullptr});
    EXPECT_EQ(row.arrangedSubviews(), std::vector<QWidget*>{d});
    EXPECT_EQ(row.orientation(), Qt::Horizontal);
}

TEST(StackTest, RemovingArrangedSubviewsLeavesThemWithoutParent)
{
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;
    VStack stack({a, b, c});
    stack.removeArrangedSubviews();
    EXPECT_TRUE(stack.arrangedSubviews().empty());
    for (QWidget* view : {a, b, c}) {
        EXPECT_EQ(view->parentWidget(), nullptr);
        delete view;
    }
}

TEST(StackTest, FillHelpersStretchTheViewsInsideTheInsets)
{
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        EdgeInsets insets;
        QRect first;
    };
    // Insets are given as top, left, bottom, right. A width of 300 less 12 and 8 leaves 280
    // starting at x 12; a height of 200 less 5 and 7 leaves 188 starting at y 5.
    const Case cases[] = {
        {"vertical, fill width inside left 12 and right 8", Qt::Vertical, {0, 12, 0, 8}, QRect(12, 0, 280, 20)},
        {"horizontal, fill height inside top 5 and bottom 7", Qt::Horizontal, {5, 0, 7, 0}, QRect(0, 5, 40, 188)},
    };
    for (const Case& c : cases) {
        StackView stack(c.orientation);
        auto* first = new Sized({40, 20});
        auto* second = new Sized({40, 20});
        stack.addArrangedSubviews({first, second});
        stack.setEdgeInsets(c.insets)->setSpacing(0);
        c.orientation == Qt::Vertical ? stack.fillWidth() : stack.fillHeight();
        stack.resize(300, 200);
        stack.show();
        LayOut(stack);
        EXPECT_EQ(first->geometry().x(), c.first.x()) << c.name;
        EXPECT_EQ(first->geometry().y(), c.first.y()) << c.name;
        // Only the filled side is compared; the size along the stack depends on how spare room is
        // shared between the two views.
        if (c.orientation == Qt::Vertical)
            EXPECT_EQ(first->width(), c.first.width()) << c.name;
        else
            EXPECT_EQ(first->height(), c.first.height()) << c.name;
    }
}

TEST(StackTest, WithoutFillTheViewsKeepTheirSizeCentredAcross)
{
    VStack stack({new Sized({40, 20})});
    stack.resize(200, 100);
    stack.show();
    LayOut(stack);
    EXPECT_EQ(stack.arrangedSubviews()[0]->geometry().width(), 40);
    // The 160 pixels left over from 200 are split evenly, so the view starts at 80.
    EXPECT_EQ(stack.arrangedSubviews()[0]->geometry().x(), 80);
    stack.setAlignment(Attribute::leading);
    LayOut(stack);
    EXPECT_EQ(stack.arrangedSubviews()[0]->geometry().x(), 0);
}

TEST(StackTest, FillWithAConstantSizesAcrossFromTheStack)
{
    VStack stack({new Sized({40, 20})});
    // The constant is added to the stack's width: 200 - 30 gives 170, whatever the view's own hint
    // of 40.
    stack.fillWidth(-30);
    stack.resize(200, 100);
    stack.show();
    LayOut(stack);
    EXPECT_EQ(stack.arrangedSubviews()[0]->width(), 170);
}

TEST(StackTest, AnIntrinsicContentStackAsksForSixtyHighWhateverItHolds)
{
    IntrinsicContentStackView stack(Qt::Horizontal);
    // A width of -1 means no preferred width; the height stays 60 even when a view asking for 300
    // is added.
    EXPECT_EQ(stack.sizeHint(), QSize(-1, 60));
    stack.addArrangedSubviews({new Sized({500, 300})});
    EXPECT_EQ(stack.sizeHint(), QSize(-1, 60));
}

} // namespace StackTest
