// Frame placement, the drawing canvas by aspect ratio and event forwarding to named items.
#include <QCoreApplication>
#include <QQuickItem>
#include <QSinglePointEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "Utils.h"

namespace {

// Checks pure geometry through tables of inputs and expected results, then sends one event through
// small trees of items and counts who gets it. The tables run in loops, and the text streamed
// after each expectation names the failing row. The geometry rows stand alone, while the
// forwarding rows share one tree, so the counters are zeroed before each forward. Rectangles are
// compared within 1e-9 because the scaled sides are seldom exact doubles.
void ExpectRect(const QRectF& actual, const QRectF& expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9) << what;
}

TEST(FrameGeometry, ScaleFrameIntoRect)
{
    // A NaN side has no usable ratio, so the last row expects the target rectangle back unchanged.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        QSizeF frame;
        QRectF target;
        // Kept as an int so that the table can also pass 7, which matches no mode and must give
        // the plain target.
        int mode;
        QRectF expected;
    } cases[] = {
        {"wide fit", {1920, 1080}, {0, 0, 1000, 1000}, 0, {0, 218.75, 1000, 562.5}},
        {"wide fill overflows both sides", {1920, 1080}, {0, 0, 1000, 1000}, 1, {-388.8888888888889, 0, 1777.7777777777778, 1000}},
        {"stretch", {1920, 1080}, {0, 0, 1000, 1000}, 2, {0, 0, 1000, 1000}},
        {"tall fill keeps its top", {1080, 1920}, {10, 20, 1000, 500}, 1, {10, 20, 1000, 1777.7777777777778}},
        {"same ratio fill", {1280, 720}, {5, 5, 640, 360}, 1, {5, 5, 640, 360}},
        {"unknown mode", {1920, 1080}, {0, 0, 1000, 1000}, 7, {0, 0, 1000, 1000}},
        {"NaN frame width", {nan, 1080}, {1, 2, 30, 40}, 1, {1, 2, 30, 40}},
    };
    // Fit takes the smaller scale: 1000/1920 makes 1080 into 562.5, and half of the remaining
    // 437.5 is the top offset 218.75. Fill takes the larger, 1000/1080, giving width 1777.78 and x
    // of -388.89. A fill too tall is not centred: it keeps the target's y, 20.
    for (const auto& c : cases)
        ExpectRect(Utils::ScaleFrameIntoRect(c.frame, c.target, static_cast<FrameScaleMode>(c.mode)), c.expected, c.what);
}

TEST(FrameGeometry, CanvasSizeByAspectRatio)
{
    const struct {
        QSizeF frame;
        QSizeF canvas;
    } cases[] = {
        {{1920, 1080}, {1280, 720}},
        {{3840, 2160}, {1280, 720}},
        {{1440, 1080}, {1280, 960}},
        {{1920, 1200}, {1280, 800}},
        {{2560, 1080}, {2560, 1080}},
        {{1280, 1024}, {1280, 960}},
        {{1000, 1000}, {1280, 960}},
        {{4000, 1000}, {2560, 1080}},
        {{500, 1000}, {1280, 960}},
        {{0, 1080}, {1280, 720}},
        {{1920, 0}, {1280, 720}},
        {{-5, 10}, {1280, 720}},
        // Exactly halfway between 16:10 and 16:9: the smaller key.
        {{(1.6 + 16.0 / 9.0) / 2 * 1000, 1000}, {1280, 800}},
    };
    // The nearest ratio wins, so 1280x1024 (1.25) goes to 4:3 and 4000x1000 (4.0) to the widest
    // canvas. A zero or negative side gives 1280x720.
    for (const auto& c : cases)
        EXPECT_EQ(Utils::FrameToWebAppDrawingsCanvasSize(c.frame), c.canvas) << c.frame.width() << "x" << c.frame.height();
}

// Counts the mouse-move events it receives.
class CountingItem : public QQuickItem {
public:
    int events = 0;

protected:
    bool event(QEvent* event) override
    {
        // Only moves are counted, so events that Qt sends an item by itself cannot disturb the
        // numbers.
        if (event->type() == QEvent::MouseMove)
            ++events;
        return QQuickItem::event(event);
    }
};

class CountingObject : public QObject {
public:
    int events = 0;

protected:
    bool event(QEvent* event) override
    {
        ++events;
        return QObject::event(event);
    }
};

TEST(EventForwarding, ToNamedChildren)
{
    QQuickItem root;
    auto* first = new CountingItem;
    first->setObjectName(u"target"_qs);
    // Only the QObject parent is set, not the visual one, and it also makes the stack-allocated
    // root delete these items.
    first->setParent(&root);
    auto* holder = new QQuickItem;
    holder->setParent(&root);
    auto* nested = new CountingItem;
    nested->setObjectName(u"target"_qs);
    nested->setParent(holder);
    auto* other = new CountingItem;
    other->setObjectName(u"other"_qs);
    other->setParent(&root);
    auto* plain = new CountingObject;
    plain->setObjectName(u"target"_qs);
    plain->setParent(&root);
    nested->setFocus(true);

    QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const struct {
        const char* what;
        void (*forward)(QObject*, const QString&, QEvent*);
        int first;
        int nested;
    } cases[] = {
        {"all", Utils::ForwardEventToChildren, 1, 1},
        {"first, only when focused", Utils::ForwardEventToFocusedChild, 0, 0},
        {"focused ones", Utils::ForwardEventToFocusedChildren, 0, 1},
    };
    for (const auto& c : cases) {
        first->events = nested->events = other->events = plain->events = 0;
        c.forward(&root, u"target"_qs, &move);
        EXPECT_EQ(first->events, c.first) << c.what;
        EXPECT_EQ(nested->events, c.nested) << c.what;
        EXPECT_EQ(other->events, 0) << c.what;
        EXPECT_EQ(plain->events, 0) << c.what; // not an item
    }
    first->setFocus(true);
    first->events = 0;
    Utils::ForwardEventToFocusedChild(&root, u"target"_qs, &move);
    EXPECT_EQ(first->events, 1);
    // No carrier of the name: nothing happens.
    Utils::ForwardEventToChildren(&root, u"nobody"_qs, &move);
    Utils::ForwardEventToChildren(nullptr, u"target"_qs, &move);
}

} // namespace
