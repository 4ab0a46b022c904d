#include "room/input/InputDeviceControl.h"

#include <gtest/gtest.h>

#include <Qt>

#include <xcb/xcb.h>

#include <cstdlib>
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

    bool KeyDown(uint8_t keycode)
    {
        xcb_aux_sync();
        auto* reply = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
        const bool down = reply && (reply->keys[keycode / 8] & (1 << (keycode % 8)));
        std::free(reply);
        return down;
    }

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

private:
    void xcb_aux_sync() { std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); }

    xcb_connection_t* connection;
    xcb_screen_t* screen = nullptr;
};

struct PositionCase {
    double x, y;
    double expectedX, expectedY;  // fractions of the screen, the last pixel for 1
};

const PositionCase kPositions[] = {
    {0.5, 0.5, 0.5, 0.5},
    {0, 0, 0, 0},
    {1, 1, 1, 1},
    {0.25, 0.75, 0.25, 0.75},
};

TEST(InputDeviceControl, PointerLandsWhereAsked)
{
    XServer server;
    auto control = InputDeviceControl::Create();
    control->Init();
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

const KeyCase kKeys[] = {{Qt::Key_A, 'a'}, {Qt::Key_Z, 'z'}, {Qt::Key_5, '5'}, {Qt::Key_Escape, 0xff1b},
                         {Qt::Key_Shift, 0xffe1}, {Qt::Key_F1, 0xffbe}, {Qt::Key_Return, 0xff0d}};

TEST(InputDeviceControl, KeysThroughTheKeysymTable)
{
    XServer server;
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
