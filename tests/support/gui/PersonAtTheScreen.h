#pragma once

// A person's hand on the X server's pointer and keyboard, through XTest, at a person's pace: the pointer
// glides to a point over a few hundred milliseconds, rests a moment before it presses, and keys are
// typed one at a time. A program under test sees what it would see of a person: motion on the way,
// hover before the press, a press and a release apart, a key's press and release apart.
#include <QPoint>
#include <QString>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace Halvoren::Test {

// X keysyms of the keys a test types besides the letters and digits (whose keysyms are their Latin-1 codes).
namespace Keysym {
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kBackspace = 0xff08;
constexpr uint32_t kShift = 0xffe1;
} // namespace Keysym

// Timing of the hand; the defaults are a person's at an ordinary pace.
struct Pace {
    int glideMs = 350;     // from where the pointer is to where it goes
    int restMs = 250;      // over the target before pressing
    int pressMs = 90;      // a button or key held down
    int betweenKeysMs = 140;
};

class PersonAtTheScreen {
public:
    explicit PersonAtTheScreen(Pace pace = {}) : c_(xcb_connect(nullptr, nullptr)), pace_(pace)
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* pointer = xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr);
        if (pointer)
            at_ = QPoint(pointer->root_x, pointer->root_y);
        std::free(pointer);
    }
    ~PersonAtTheScreen() { xcb_disconnect(c_); }
    PersonAtTheScreen(const PersonAtTheScreen&) = delete;
    PersonAtTheScreen& operator=(const PersonAtTheScreen&) = delete;

    // Glides the pointer to the point of the screen in small steps.
    void MoveTo(QPoint target)
    {
        constexpr int kStepMs = 16;
        const int steps = std::max(1, pace_.glideMs / kStepMs);
        const QPoint from = at_;
        for (int step = 1; step <= steps; ++step) {
            const QPoint point = from + (target - from) * step / steps;
            xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(point.x()),
                                int16_t(point.y()), 0);
            Sync();
            QTest::qWait(kStepMs);
        }
        at_ = target;
    }

    // Goes to the point, rests, and clicks the left button there.
    void ClickAt(QPoint target)
    {
        MoveTo(target);
        QTest::qWait(pace_.restMs);
        Button(XCB_BUTTON_PRESS);
        QTest::qWait(pace_.pressMs);
        Button(XCB_BUTTON_RELEASE);
        QTest::qWait(pace_.restMs);
    }

    // Presses at the first point, drags to the second and lets go there.
    void DragFromTo(QPoint from, QPoint to)
    {
        MoveTo(from);
        QTest::qWait(pace_.restMs);
        Button(XCB_BUTTON_PRESS);
        QTest::qWait(pace_.pressMs);
        MoveTo(to);
        QTest::qWait(pace_.pressMs);
        Button(XCB_BUTTON_RELEASE);
        QTest::qWait(pace_.restMs);
    }

    // One key by its keysym, pressed and released; a keysym that needs Shift on this keyboard gets it.
    void Key(uint32_t keysym)
    {
        bool shifted = false;
        const xcb_keycode_t code = KeycodeOf(keysym, shifted);
        if (code == 0) {
            ADD_FAILURE() << "no key for keysym " << std::hex << keysym;
            return;
        }
        bool unused = false;
        const xcb_keycode_t shift = shifted ? KeycodeOf(Keysym::kShift, unused) : 0;
        if (shift)
            KeyEvent(XCB_KEY_PRESS, shift);
        KeyEvent(XCB_KEY_PRESS, code);
        QTest::qWait(pace_.pressMs);
        KeyEvent(XCB_KEY_RELEASE, code);
        if (shift)
            KeyEvent(XCB_KEY_RELEASE, shift);
        QTest::qWait(pace_.betweenKeysMs);
    }

    // Types Latin-1 letters, digits and blanks one key at a time.
    void Type(const QString& text)
    {
        for (const QChar letter : text)
            Key(letter.unicode());
    }

    QPoint Pointer() const { return at_; }

private:
    void Button(uint8_t type)
    {
        xcb_test_fake_input(c_, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    void KeyEvent(uint8_t type, xcb_keycode_t code)
    {
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync();
    }
    // The key that gives the keysym, unshifted where one does, else shifted (shifted says which).
    xcb_keycode_t KeycodeOf(uint32_t keysym, bool& shifted)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int column = 0; column < std::min(perCode, 2) && !found; ++column)
            for (int index = 0; index < count; ++index)
                if (syms[index * perCode + column] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + index);
                    shifted = column == 1;
                    break;
                }
        std::free(mapping);
        return found;
    }
    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    Pace pace_;
    QPoint at_;
};

} // namespace Halvoren::Test
