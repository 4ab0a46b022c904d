// The digit-code field's keys, the hover item's edges and cursor, and the scroll offsets.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "modules/DigitCodeInput/DigitCodeInputController.h"
#include "modules/HoverHandler/HoverHandlerController.h"
#include "modules/ScrollView/ScrollViewController.h"

namespace {

// Sends made-up key and hover events straight to a digit-code field and a hover item, and writes
// offsets to a scroll controller, then checks state and signal counts. QCoreApplication::sendEvent
// runs the handler before it returns, so the tests read results at once without an event loop.
// Spies are created after the starting state is set where that set-up must not be counted. The
// override cursor belongs to the application, so it can outlive the test that set it.
bool Press(DigitCodeInputController& field, int key, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    return QCoreApplication::sendEvent(&field, &event) && event.isAccepted();
}

// Each row types one key into a field that already holds start. codeSignals serves for both
// signals, and acceptance is expected even in rows where the code stays as it was, such as a
// letter or a backspace on an empty field.
TEST(DigitCodeInput, Keys)
{
    const struct {
        const char* what;
        QString start;
        int key;
        QString text;
        QString code;
        int codeSignals;
    } cases[] = {
        {"digit appends", u"12"_qs, Qt::Key_3, u"3"_qs, u"123"_qs, 1},
        {"sixth digit fills", u"12345"_qs, Qt::Key_6, u"6"_qs, u"123456"_qs, 1},
        {"a digit into a full code starts again", u"123456"_qs, Qt::Key_7, u"7"_qs, u"7"_qs, 1},
        {"backspace", u"123"_qs, Qt::Key_Backspace, u"\b"_qs, u"12"_qs, 1},
        {"backspace on empty", u""_qs, Qt::Key_Backspace, u"\b"_qs, u""_qs, 0},
        {"letter", u"12"_qs, Qt::Key_A, u"a"_qs, u"12"_qs, 0},
        {"tab is taken too", u"12"_qs, Qt::Key_Tab, u"\t"_qs, u"12"_qs, 0},
        {"digit and letter both append", u"1"_qs, Qt::Key_unknown, u"2a"_qs, u"12a"_qs, 1},
    };
    for (const auto& c : cases) {
        DigitCodeInputController field;
        // Seeded before the spies exist, so the signals of this call are not in the counts below.
        field.SetCode(c.start);
        field.setFocus(true);
        QSignalSpy code(&field, &DigitCodeInputController::CodeChanged);
        QSignalSpy filled(&field, &DigitCodeInputController::CodeFilledChanged);
        EXPECT_TRUE(Press(field, c.key, c.text)) << c.what;
        EXPECT_EQ(field.GetCode(), c.code) << c.what;
        EXPECT_EQ(code.count(), c.codeSignals) << c.what;
        // Every change of the code is followed by the filled signal.
        EXPECT_EQ(filled.count(), c.codeSignals) << c.what;
        // Six is the length in force when none has been set: "12345" plus 6 is filled, while
        // "123456" plus 7 restarts as "7" and is not.
        EXPECT_EQ(field.GetCodeFilled(), c.code.size() == 6) << c.what;
    }
}

TEST(DigitCodeInput, KeysPassWhenDisabledOrUnfocused)
{
    // Each pass takes away one condition only: first a disabled field that has focus, then an
    // enabled field without it. Either one is enough to keep the digit out.
    for (const bool enabled : {false, true}) {
        DigitCodeInputController field;
        field.setEnabled(enabled);
        field.setFocus(!enabled ? true : false);
        QKeyEvent event(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, u"1"_qs);
        event.ignore();
        QCoreApplication::sendEvent(&field, &event);
        EXPECT_EQ(field.GetCode(), QString()) << enabled;
    }
}

TEST(DigitCodeInput, SetCodeAndLength)
{
    DigitCodeInputController field;
    QSignalSpy code(&field, &DigitCodeInputController::CodeChanged);
    QSignalSpy length(&field, &DigitCodeInputController::CodeLengthChanged);
    QSignalSpy filled(&field, &DigitCodeInputController::CodeFilledChanged);
    // Eight characters overflow the length of six, and just the last one is kept, the same result
    // as typing 7 into a full "123456".
    field.SetCode(u"12345678"_qs);
    EXPECT_EQ(field.GetCode(), u"8"_qs);
    // Writing the value already held sends nothing, so the count stays at the one change made
    // above.
    field.SetCode(u"8"_qs);
    EXPECT_EQ(code.count(), 1);
    field.SetCode(u"1234"_qs);
    // A length equal to the code's: only the length signal, so isFilled bindings wait for the code.
    field.SetCodeLength(4);
    EXPECT_EQ(length.count(), 1);
    // The two filled signals come from the changes to "8" and to "1234"; the new length added
    // none. The getter still reads true, since four characters now meet a length of four.
    EXPECT_EQ(filled.count(), 2);
    EXPECT_TRUE(field.GetCodeFilled());
    field.SetCodeLength(4);
    EXPECT_EQ(length.count(), 1);
}

// The window must be declared before the item, whose initialiser already needs
// window.contentItem(). The item covers x 20 to 120 and y 30 to 80 of the window, but the tests
// give points in the item's own coordinates, where it runs from (0, 0) to (100, 50).
struct HoverScene {
    QQuickWindow window;
    // Owned by the window's content item, and so destroyed with the window.
    HoverHandlerController* item = new HoverHandlerController(window.contentItem());

    HoverScene()
    {
        window.resize(200, 200);
        window.setPosition(0, 0);
        item->setPosition({20, 30});
        item->setSize({100, 50});
        item->SetCursorShape(Qt::PointingHandCursor);
    }
    QPointF Global(QPointF local) const { return item->mapToGlobal(local); }
    // Goes to the item directly, past the window's own search for the item under the pointer, so a
    // point outside the item reaches the handler as well.
    void Move(QPointF local, QEvent::Type type = QEvent::HoverMove)
    {
        const QPointF global = Global(local);
        QHoverEvent event(type, local, global, local);
        QCoreApplication::sendEvent(item, &event);
    }
};

// BitmapCursor stands for "no override set", which keeps that case apart from an override that is
// itself an arrow.
Qt::CursorShape OverrideShape()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BitmapCursor;
}

TEST(HoverHandler, EdgesCountAsInside)
{
    const struct {
        const char* what;
        QPointF local;
        bool hovered;
    } cases[] = {
        {"inside", {50, 25}, true},
        {"top-left corner", {0, 0}, true},
        {"right edge", {100, 10}, true},
        {"bottom edge", {10, 50}, true},
        {"past the right edge", {100.5, 10}, false},
        {"above", {10, -1}, false},
    };
    for (const auto& c : cases) {
        HoverScene scene;
        QSignalSpy moved(scene.item, &HoverHandlerController::mouseMoved);
        scene.Move(c.local);
        EXPECT_EQ(scene.item->GetIsHovered(), c.hovered) << c.what;
        // Stops here on a wrong count, because at(0) below needs a recorded signal. The signal is
        // expected for points outside too, and carries global coordinates.
        ASSERT_EQ(moved.count(), 1) << c.what;
        EXPECT_EQ(moved.at(0).at(0).toPointF(), scene.Global(c.local)) << c.what;
    }
}

TEST(HoverHandler, CursorFollowsHoverChanges)
{
    // Overrides form a stack for the whole application; any left by earlier code would be read as
    // this test's result.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    HoverScene scene;
    QSignalSpy hovered(scene.item, &HoverHandlerController::IsHoveredChanged);
    // Enter and then a mouse move at the same point: both report the pointer inside, so the state
    // changes once and one signal is expected.
    for (QEvent::Type type : {QEvent::HoverEnter, QEvent::MouseMove}) {
        if (type == QEvent::MouseMove) {
            QMouseEvent event(type, QPointF(5, 5), scene.Global({5, 5}), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(scene.item, &event);
        } else {
            scene.Move({5, 5}, type);
        }
    }
    EXPECT_EQ(hovered.count(), 1);
    EXPECT_EQ(OverrideShape(), Qt::PointingHandCursor);
    // A new shape waits for the next change of the hover state.
    scene.item->SetCursorShape(Qt::OpenHandCursor);
    EXPECT_EQ(OverrideShape(), Qt::PointingHandCursor);
    scene.Move({150, 5}, QEvent::HoverLeave);
    EXPECT_FALSE(scene.item->GetIsHovered());
    // An arrow rather than BitmapCursor: leaving puts an arrow override in place instead of ending
    // with no override.
    EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
    scene.Move({5, 5});
    EXPECT_EQ(OverrideShape(), Qt::OpenHandCursor);
    // Written from outside, the same rule.
    scene.item->SetIsHovered(false);
    EXPECT_EQ(OverrideShape(), Qt::ArrowCursor);
}

TEST(HoverHandler, DisabledIgnoresEvents)
{
    HoverScene scene;
    // Hovered first, so that a move to (150, 5), past the width of 100, would visibly clear the
    // state if the disabled item still handled it.
    scene.Move({5, 5});
    ASSERT_TRUE(scene.item->GetIsHovered());
    QSignalSpy moved(scene.item, &HoverHandlerController::mouseMoved);
    QSignalSpy enabled(scene.item, &HoverHandlerController::IsEnabledChanged);
    // Disabled through its parent: the effective state reads false and bindings hear of it.
    scene.window.contentItem()->setEnabled(false);
    EXPECT_FALSE(scene.item->GetIsEnabled());
    EXPECT_GE(enabled.count(), 1);
    scene.Move({150, 5});
    EXPECT_TRUE(scene.item->GetIsHovered());
    EXPECT_EQ(moved.count(), 0);
    // Writing the property records it without changing the item's own state.
    scene.window.contentItem()->setEnabled(true);
    // Enabling the parent again may have signalled too, so the next check counts from here.
    const int before = enabled.count();
    scene.item->SetIsEnabled(false);
    EXPECT_EQ(enabled.count(), before + 1);
    EXPECT_TRUE(scene.item->GetIsEnabled());
}

TEST(ScrollView, OffsetsSignalOnlyOnChange)
{
    ScrollViewController controller;
    QSignalSpy horizontal(&controller, &ScrollViewController::horizontalOffsetChanged);
    QSignalSpy vertical(&controller, &ScrollViewController::verticalOffsetChanged);
    // Zero is already the starting offset, so this write must stay silent.
    controller.SetHorizontalOffset(0.0);
    controller.SetVerticalOffset(12.5);
    controller.SetVerticalOffset(12.5);
    EXPECT_EQ(horizontal.count(), 0);
    EXPECT_EQ(vertical.count(), 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN never equals itself, so a comparison with the stored value sees a change each time, and
    // two equal-looking writes give two signals.
    controller.SetHorizontalOffset(nan);
    controller.SetHorizontalOffset(nan);
    EXPECT_EQ(horizontal.count(), 2);
    EXPECT_TRUE(std::isnan(controller.GetHorizontalOffset()));
}

} // namespace
