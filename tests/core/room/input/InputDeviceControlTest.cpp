/*
 * Drives the X input device with fractions of a shared window or of the desktop and reads the
 * outcome back from the X server. Each test opens an XServer, a connection next to the device's,
 * on which it makes windows, sets the focus and queries pointer, buttons and keymap. The device
 * gets its target through SetTarget, then events, and the checks ask the server rather than the
 * device. Pointer, focus and held keys belong to the server and outlast a test, so the tests let
 * go of what they pressed.
 */
#include "room/input/InputDeviceControl.h"

#include <gtest/gtest.h>

#include <Qt>

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <memory>

using namespace Halvoren;

namespace {

// The pointer and buttons as the X server reports them (what XQueryPointer answers).
struct Pointer {
    int x = -1, y = -1;
    uint16_t mask = 0;
};

class XServer {
public:
    XServer() : connection(xcb_connect(nullptr, nullptr))
    {
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    ~XServer() { xcb_disconnect(connection); }

    Pointer Query()
    {
        // A round trip behind the other connection's requests: the server has run them by then.
        xcb_aux_sync();
        Pointer pointer;
        auto* reply = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
        if (reply) {
            pointer = {reply->root_x, reply->root_y, reply->mask};
            std::free(reply);
        }
        return pointer;
    }

    // The keymap has one bit per keycode: keycode 38 is byte 38 / 8 = 4, bit 38 % 8 = 6. Without a
    // reply the key counts as up.
    bool KeyDown(uint8_t keycode)
    {
        xcb_aux_sync();
        auto* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
        const bool down = reply && (reply->keys[keycode / 8] & (1 << (keycode % 8)));
        std::free(reply);
        return down;
    }

    // Compares only the first keysym of each keycode, the unshifted one, so on a usual layout 'a'
    // is found and 'A' is not. Returns 0 when no key carries the keysym; X keycodes start at 8, so
    // 0 is never a real key.
    uint8_t KeycodeOf(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
        uint8_t found = 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int code = 0; code < count && !found; ++code)
            if (symbols[code * mapping->keysyms_per_keycode] == keysym)
                found = uint8_t(setup->min_keycode + code);
        std::free(mapping);
        return found;
    }

    int width() const { return screen->width_in_pixels; }
    int height() const { return screen->height_in_pixels; }

    // Border width 0 makes (x, y) the first pixel of the window itself, so the expected positions
    // need no offset. The round trip at the end has the window created and mapped before its ID
    // goes to the device, which works on another connection.
    xcb_window_t Window(int x, int y, int w, int h)
    {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(x), int16_t(y), uint16_t(w),
                          uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, window);
        xcb_aux_sync();
        return window;
    }
    void Unmap(xcb_window_t window) { xcb_unmap_window(connection, window), xcb_aux_sync(); }
    void Map(xcb_window_t window) { xcb_map_window(connection, window), xcb_aux_sync(); }
    void Focus(xcb_window_t window)
    {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    // Only queued, without a round trip: the next call that syncs, such as Unmap, sends it and
    // waits for it.
    void Warp(int x, int y) { xcb_warp_pointer(connection, XCB_NONE, screen->root, 0, 0, 0, 0, int16_t(x), int16_t(y)); }
    xcb_window_t Root() const { return screen->root; }

private:
    // The server handles a connection's requests in order, so this reply means that everything
    // sent before it on this connection has been carried out.
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection;
    // Points into the setup data of the connection and lives only as long as that does.
    xcb_screen_t* screen = nullptr;
};

struct PositionCase {
    double x, y;
    double expectedX, expectedY;  // fractions of the screen, the last pixel for 1
};

// Outside fractions land on the nearest edge of what is shared.
const PositionCase kPositions[] = {
    {0.5, 0.5, 0.5, 0.5},
    {0, 0, 0, 0},
    {1, 1, 1, 1},
    {0.25, 0.75, 0.25, 0.75},
    {1.5, -0.25, 1, 0},
    {-40, 7, 0, 1},
};

TEST(InputDeviceControl, PointerLandsWhereAskedInsideTheSharedWindow)
{
    XServer server;
    const xcb_window_t window = server.Window(100, 50, 200, 100);
    auto control = InputDeviceControl::Create();
    control->Init();
    control->SetTarget({true, int64_t(window)});
    for (const auto& c : kPositions) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        control->GenerateMouseMoveEvent(c.x, c.y, 0);
        const Pointer p = server.Query();
        // The fraction times the size, capped at the last pixel: x 0.25 gives 100 + 50 = 150, and
        // x 1 gives 100 + min(200, 199) = 299.
        EXPECT_EQ(p.x, 100 + std::min(int(c.expectedX * 200), 199));
        EXPECT_EQ(p.y, 50 + std::min(int(c.expectedY * 100), 99));
    }
    // A click outside is a click on the window's edge.
    control->GenerateMouseDownEvent(1, 3, 3);
    Pointer p = server.Query();
    EXPECT_EQ(p.x, 299);
    EXPECT_EQ(p.y, 149);
    control->GenerateMouseUpEvent(1, 3, 3);

    // Where another window lies over it, the click is not made.
    const xcb_window_t above = server.Window(250, 50, 50, 50);
    // The point is pixel (280, 60), inside the upper window's 250 to 299 by 50 to 99. The pointer
    // still goes there; only the button stays up.
    control->GenerateMouseDownEvent(1, 0.9, 0.1);
    p = server.Query();
    EXPECT_EQ(p.x, 280);
    // 0x1f00 covers the state bits of buttons 1 to 5, so modifiers in the same mask do not disturb
    // the check.
    EXPECT_EQ(p.mask & 0x1f00, 0);
    control->GenerateMouseUpEvent(1, 0.9, 0.1);
    server.Unmap(above);

    // A window no longer on screen, and a screen that is not there, take no input at all.
    server.Warp(5, 5);
    server.Unmap(window);
    // The pointer was put at (5, 5), outside the window, so a move that got through would show as
    // another x.
    control->GenerateMouseMoveEvent(0.5, 0.5, 0);
    control->GenerateMouseDownEvent(1, 0.5, 0.5);
    p = server.Query();
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.mask & 0x1f00, 0);
    control->SetTarget({false, 0x7ffffff0});
    control->GenerateMouseMoveEvent(0.5, 0.5, 0);
    EXPECT_EQ(server.Query().x, 5);
}

TEST(InputDeviceControl, AButtonHeldWhenTheSharedWindowGoesIsReleased)
{
    XServer server;
    const xcb_window_t window = server.Window(100, 50, 200, 100);
    auto control = InputDeviceControl::Create();
    control->SetTarget({true, int64_t(window)});
    // The second release carries NaN, which converts to no pixel; the button has to go up all the
    // same.
    for (const double nowhere : {0.5, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(nowhere);
        control->GenerateMouseDownEvent(3, 0.5, 0.5);
        // Without a real press the check after the release would pass for nothing, so the test
        // stops here.
        ASSERT_EQ(server.Query().mask & 0x1f00, XCB_BUTTON_MASK_3);
        server.Unmap(window);
        control->GenerateMouseUpEvent(3, nowhere, nowhere);
        EXPECT_EQ(server.Query().mask & 0x1f00, 0);
        server.Map(window);
    }
}

TEST(InputDeviceControl, KeysReachASharedWindowOnlyWhileItHasTheFocus)
{
    XServer server;
    const xcb_window_t shared = server.Window(0, 0, 100, 100);
    const xcb_window_t other = server.Window(200, 0, 100, 100);
    auto control = InputDeviceControl::Create();
    control->SetTarget({true, int64_t(shared)});
    const uint8_t a = server.KeycodeOf('a');
    ASSERT_NE(a, 0);
    server.Focus(other);
    // The same key twice: dropped while the other window has the focus, passed once the shared one
    // has it. The dropped press must not keep the later one from counting.
    control->GenerateKeyDownEvent(Qt::Key_A);
    EXPECT_FALSE(server.KeyDown(a));
    server.Focus(shared);
    control->GenerateKeyDownEvent(Qt::Key_A);
    EXPECT_TRUE(server.KeyDown(a));
    // Released wherever the focus went meanwhile: no key stays held.
    server.Focus(other);
    control->GenerateKeyUpEvent(Qt::Key_A);
    EXPECT_FALSE(server.KeyDown(a));
    server.Focus(server.Root());
}

TEST(InputDeviceControl, PointerLandsWhereAskedOnTheWholeDesktop)
{
    XServer server;
    auto control = InputDeviceControl::Create();
    control->Init();
    control->SetTarget({false, -1});
    for (const auto& c : kPositions) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        control->GenerateMouseMoveEvent(c.x, c.y, 0);
        const Pointer p = server.Query();
        const int expectedX = std::min(int(c.expectedX * server.width()), server.width() - 1);
        const int expectedY = std::min(int(c.expectedY * server.height()), server.height() - 1);
        EXPECT_EQ(p.x, expectedX);
        EXPECT_EQ(p.y, expectedY);
    }
}

struct ButtonCase {
    int button;
    uint16_t mask;  // the X button mask it must hold down
};

// Right, middle, and everything else as left.
const ButtonCase kButtons[] = {{1, XCB_BUTTON_MASK_1}, {3, XCB_BUTTON_MASK_3}, {2, XCB_BUTTON_MASK_2},
                               {0, XCB_BUTTON_MASK_1}, {7, XCB_BUTTON_MASK_1}};

TEST(InputDeviceControl, ButtonsPressAndRelease)
{
    XServer server;
    auto control = InputDeviceControl::Create();
    control->SetTarget({false, -1});
    for (const auto& c : kButtons) {
        SCOPED_TRACE(c.button);
        control->GenerateMouseDownEvent(c.button, 0.5, 0.5);
        Pointer p = server.Query();
        EXPECT_EQ(p.mask & 0x1f00, c.mask);
        EXPECT_EQ(p.x, server.width() / 2);
        control->GenerateMouseUpEvent(c.button, 0.5, 0.5);
        p = server.Query();
        EXPECT_EQ(p.mask & 0x1f00, 0);
    }
}

struct KeyCase {
    int qtKey;
    uint32_t keysym;
};

// Letters pair an upper-case Qt key with the lower-case keysym because KeycodeOf looks at the
// unshifted symbol.
const KeyCase kKeys[] = {{Qt::Key_A, 'a'}, {Qt::Key_Z, 'z'}, {Qt::Key_5, '5'}, {Qt::Key_Escape, 0xff1b},
                         {Qt::Key_Shift, 0xffe1}, {Qt::Key_F1, 0xffbe}, {Qt::Key_Return, 0xff0d}};

TEST(InputDeviceControl, KeysThroughTheKeysymTable)
{
    XServer server;
    // No target is set in this test: keys have to go through without one.
    auto control = InputDeviceControl::Create();
    for (const auto& c : kKeys) {
        SCOPED_TRACE(c.qtKey);
        const uint8_t keycode = server.KeycodeOf(c.keysym);
        ASSERT_NE(keycode, 0);
        control->GenerateKeyDownEvent(c.qtKey);
        EXPECT_TRUE(server.KeyDown(keycode));
        control->GenerateKeyUpEvent(c.qtKey);
        EXPECT_FALSE(server.KeyDown(keycode));
    }
    // A key the table does not know does nothing.
    control->GenerateKeyDownEvent(0x7fffffff);
}

} // namespace
