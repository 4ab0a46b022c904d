#include "room/input/InputDeviceControl.h"

#include "log/Logger.h"

#include <Qt>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Halvoren {

namespace {

constexpr const char* kCategory = "RemoteInput";

// Qt key codes to X keysyms. Letters map to the lower-case keysym, so no Shift is implied.
uint32_t KeysymForQtKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t(key - Qt::Key_A + 'a');
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return uint32_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + uint32_t(key - Qt::Key_F1);
    static const std::unordered_map<int, uint32_t> table = {
        {Qt::Key_Escape, 0xff1b},    {Qt::Key_Tab, 0xff09},      {Qt::Key_Backtab, 0xfe20},
        {Qt::Key_Backspace, 0xff08}, {Qt::Key_Return, 0xff0d},   {Qt::Key_Enter, 0xff8d},
        {Qt::Key_Insert, 0xff63},    {Qt::Key_Delete, 0xffff},   {Qt::Key_Pause, 0xff13},
        {Qt::Key_Print, 0xff61},     {Qt::Key_Home, 0xff50},     {Qt::Key_End, 0xff57},
        {Qt::Key_Left, 0xff51},      {Qt::Key_Up, 0xff52},       {Qt::Key_Right, 0xff53},
        {Qt::Key_Down, 0xff54},      {Qt::Key_PageUp, 0xff55},   {Qt::Key_PageDown, 0xff56},
        {Qt::Key_Shift, 0xffe1},     {Qt::Key_Control, 0xffe3},  {Qt::Key_Meta, 0xffeb},
        {Qt::Key_Alt, 0xffe9},       {Qt::Key_AltGr, 0xfe03},    {Qt::Key_CapsLock, 0xffe5},
        {Qt::Key_NumLock, 0xff7f},   {Qt::Key_ScrollLock, 0xff14}, {Qt::Key_Menu, 0xff67},
    };
    const auto it = table.find(key);
    return it == table.end() ? 0 : it->second;
}

uint8_t XButton(int button)
{
    return button == 3 ? 3 : button == 2 ? 2 : 1;
}

// XTest through its own xcb connection. mutex_ guards every member.
class InputDeviceControlXTest final : public InputDeviceControl {
public:
    ~InputDeviceControlXTest() override
    {
        if (connection_)
            xcb_disconnect(connection_);
    }

    void Init() override
    {
        std::lock_guard lock(mutex_);
        ConnectLocked();
    }

    void GenerateMouseMoveEvent(double x, double y, int heldButtons) override
    {
        std::lock_guard lock(mutex_);
        // X turns a motion with a button held into a drag by itself; the held buttons need no event.
        (void)heldButtons;
        MoveLocked(x, y);
        FlushLocked();
    }

    void GenerateMouseDownEvent(int button, double x, double y) override { Button(XCB_BUTTON_PRESS, button, x, y); }
    void GenerateMouseUpEvent(int button, double x, double y) override { Button(XCB_BUTTON_RELEASE, button, x, y); }
    void GenerateKeyDownEvent(int key) override { Key(XCB_KEY_PRESS, key); }
    void GenerateKeyUpEvent(int key) override { Key(XCB_KEY_RELEASE, key); }

    void GenerateScrollEvent(double deltaX, double deltaY, double x, double y) override
    {
        std::lock_guard lock(mutex_);
        if (!MoveLocked(x, y))
            return;
        // Wheel buttons: 4 up, 5 down, 6 left, 7 right; one click a unit, at least one, at most 20.
        const auto clicks = [](double amount) { return std::min(20, std::max(1, int(std::lround(std::fabs(amount))))); };
        const auto press = [this](uint8_t button, int count) {
            for (int i = 0; i < count; ++i) {
                xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            }
        };
        if (deltaY != 0)
            press(deltaY > 0 ? 4 : 5, clicks(deltaY));
        if (deltaX != 0)
            press(deltaX > 0 ? 6 : 7, clicks(deltaX));
        FlushLocked();
    }

private:
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    bool ConnectLocked()
    {
        if (connection_)
            return true;
        if (failed_)
            return false;
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            failed_ = true;
            LOG(Logger::Error, kCategory, "No X display for input control");
            return false;
        }
        auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && iterator.rem; ++i)
            xcb_screen_next(&iterator);
        root_ = iterator.data->root;
        rootSize_ = {0, 0, iterator.data->width_in_pixels, iterator.data->height_in_pixels};
        auto* version = xcb_test_get_version_reply(connection_, xcb_test_get_version(connection_, 2, 2), nullptr);
        if (!version) {
            LOG(Logger::Error, kCategory, "The X server has no XTest extension");
            xcb_disconnect(connection_);
            connection_ = nullptr;
            failed_ = true;
            return false;
        }
        std::free(version);
        LoadKeymapLocked();
        return true;
    }

    // The primary RandR output's area; the whole root window when there is none.
    Rect MainDisplayLocked()
    {
        Rect rect = rootSize_;
        auto* primary = xcb_randr_get_output_primary_reply(connection_,
                                                           xcb_randr_get_output_primary(connection_, root_), nullptr);
        if (!primary)
            return rect;
        const xcb_randr_output_t output = primary->output;
        std::free(primary);
        if (output == XCB_NONE)
            return rect;
        auto* info = xcb_randr_get_output_info_reply(
            connection_, xcb_randr_get_output_info(connection_, output, XCB_CURRENT_TIME), nullptr);
        if (!info)
            return rect;
        const xcb_randr_crtc_t crtc = info->crtc;
        std::free(info);
        if (crtc == XCB_NONE)
            return rect;
        auto* crtcInfo = xcb_randr_get_crtc_info_reply(
            connection_, xcb_randr_get_crtc_info(connection_, crtc, XCB_CURRENT_TIME), nullptr);
        if (crtcInfo && crtcInfo->width > 0 && crtcInfo->height > 0)
            rect = {crtcInfo->x, crtcInfo->y, crtcInfo->width, crtcInfo->height};
        std::free(crtcInfo);
        return rect;
    }

    bool MoveLocked(double x, double y)
    {
        if (!ConnectLocked() || !std::isfinite(x) || !std::isfinite(y))
            return false;
        const Rect display = MainDisplayLocked();
        // (1, 1) is the last pixel, not one past it.
        const auto place = [](double fraction, int origin, int size) {
            const double position = origin + fraction * size;
            return int16_t(std::clamp(std::lround(std::min(position, double(origin + size - 1))), -32768L, 32767L));
        };
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, place(x, display.x, display.width),
                            place(y, display.y, display.height), 0);
        return true;
    }

    void Button(uint8_t type, int button, double x, double y)
    {
        std::lock_guard lock(mutex_);
        if (!MoveLocked(x, y))
            return;
        xcb_test_fake_input(connection_, type, XButton(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        FlushLocked();
    }

    void Key(uint8_t type, int key)
    {
        std::lock_guard lock(mutex_);
        if (!ConnectLocked())
            return;
        const uint32_t keysym = KeysymForQtKey(key);
        const auto it = keycodes_.find(keysym);
        if (keysym == 0 || it == keycodes_.end()) {
            LOG(Logger::Debug, kCategory, "No key on this keyboard for key code %d", key);
            return;
        }
        xcb_test_fake_input(connection_, type, it->second, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        FlushLocked();
    }

    void LoadKeymapLocked()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)), nullptr);
        if (!mapping)
            return;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        // The unshifted column first, so a letter's own key wins over a key that gives it shifted.
        for (int column = 0; column < std::min(perCode, 2); ++column)
            for (int code = 0; code < count; ++code) {
                const xcb_keysym_t symbol = symbols[code * perCode + column];
                if (symbol != 0)
                    keycodes_.emplace(symbol, uint8_t(setup->min_keycode + code));
            }
        std::free(mapping);
    }

    // A round trip, so the server has run the input before the call returns and whatever is asked
    // of it next (by this process or another client) sees the input done.
    void FlushLocked() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    bool failed_ = false;
    xcb_window_t root_ = XCB_NONE;
    Rect rootSize_;
    std::unordered_map<uint32_t, uint8_t> keycodes_;
};

} // namespace

std::shared_ptr<InputDeviceControl> InputDeviceControl::Create()
{
    return std::make_shared<InputDeviceControlXTest>();
}

} // namespace Halvoren
