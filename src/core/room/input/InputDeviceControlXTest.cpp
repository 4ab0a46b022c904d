#include "room/input/InputDeviceControl.h"

#include "log/Logger.h"

#include <Qt>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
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

// XTest through its own xcb connection. mutex_ guards every member; the target's area is asked of
// the server at each event, so a window that moved or a screen that changed is followed.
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

    void SetTarget(const InputTarget& target) override
    {
        std::lock_guard lock(mutex_);
        target_ = target;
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

    std::optional<HeldModifiers> Modifiers() override
    {
        std::lock_guard lock(mutex_);
        if (!ConnectLocked())
            return std::nullopt;
        const auto mappingCookie = xcb_get_modifier_mapping(connection_);
        const auto pointerCookie = xcb_query_pointer(connection_, root_);
        auto* mapping = xcb_get_modifier_mapping_reply(connection_, mappingCookie, nullptr);
        auto* pointer = xcb_query_pointer_reply(connection_, pointerCookie, nullptr);
        std::optional<HeldModifiers> held;
        if (mapping && pointer)
            held = HeldModifiersLocked(*mapping, pointer->mask);
        std::free(mapping);
        std::free(pointer);
        return held;
    }

    void GenerateScrollEvent(double deltaX, double deltaY, double x, double y) override
    {
        std::lock_guard lock(mutex_);
        if (!MoveLocked(x, y) || !TargetUnderPointerLocked())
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

    // The server's modifier state (what grabs and clients see), named by the keys each modifier bit
    // is mapped to: Mod1 is Alt only while nothing but Alt or Meta keys are on it.
    HeldModifiers HeldModifiersLocked(const xcb_get_modifier_mapping_reply_t& mapping, uint16_t state) const
    {
        HeldModifiers held;
        held.shift = state & XCB_MOD_MASK_SHIFT;
        held.control = state & XCB_MOD_MASK_CONTROL;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(&mapping);
        const int perModifier = mapping.keycodes_per_modifier;
        for (int index = 3; index < 8; ++index) {
            if (!(state & (1 << index)))
                continue;
            bool alt = false, lock = false, other = false;
            for (int i = 0; i < perModifier; ++i) {
                const xcb_keycode_t code = codes[index * perModifier + i];
                for (const uint32_t symbol : KeysymsOfLocked(code)) {
                    if (symbol >= 0xffe7 && symbol <= 0xffea)  // Meta_L, Meta_R, Alt_L, Alt_R
                        alt = true;
                    else if (symbol == 0xff7f || symbol == 0xffe5 || symbol == 0xffe6)  // Num, Caps, Shift Lock
                        lock = true;
                    else
                        other = true;
                }
            }
            if (other || (!alt && !lock))
                held.other = true;
            else if (alt)
                held.alt = true;
        }
        return held;
    }

    std::vector<uint32_t> KeysymsOfLocked(xcb_keycode_t code) const
    {
        std::vector<uint32_t> found;
        if (code < minKeycode_ || perKeycode_ == 0)
            return found;
        const size_t first = size_t(code - minKeycode_) * perKeycode_;
        for (size_t i = first; i < first + perKeycode_ && i < keysyms_.size(); ++i)
            if (keysyms_[i] != 0)
                found.push_back(keysyms_[i]);
        return found;
    }

    // The target's area in root coordinates; none when the window is gone or unmapped or the screen
    // is no longer there.
    std::optional<Rect> TargetAreaLocked()
    {
        if (target_.window)
            return WindowAreaLocked(xcb_window_t(target_.sourceId));
        if (target_.sourceId == -1)
            return rootSize_;
        auto* monitors = xcb_randr_get_monitors_reply(connection_, xcb_randr_get_monitors(connection_, root_, 1), nullptr);
        if (!monitors)
            return std::nullopt;
        std::optional<Rect> area;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors); it.rem && !area; xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* info = it.data;
            if (xcb_randr_monitor_info_outputs_length(info) > 0 &&
                int64_t(xcb_randr_monitor_info_outputs(info)[0]) == target_.sourceId && info->width > 0 && info->height > 0)
                area = Rect{info->x, info->y, info->width, info->height};
        }
        std::free(monitors);
        return area;
    }

    std::optional<Rect> WindowAreaLocked(xcb_window_t window)
    {
        auto* attributes =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            return std::nullopt;
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!geometry)
            return std::nullopt;
        const int width = geometry->width;
        const int height = geometry->height;
        std::free(geometry);
        auto* origin = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        if (!origin)
            return std::nullopt;
        const Rect area{origin->dst_x, origin->dst_y, width, height};
        std::free(origin);
        return area;
    }

    // Whether a shared window is what the pointer is over, not another window stacked above it
    // there; always true for a screen.
    bool TargetUnderPointerLocked()
    {
        if (!target_.window)
            return true;
        auto* pointer = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        const xcb_window_t over = pointer ? pointer->child : xcb_window_t(XCB_NONE);
        std::free(pointer);
        // The target's own top-level window: itself, or the frame a window manager put it in.
        xcb_window_t topLevel = xcb_window_t(target_.sourceId);
        for (int depth = 0; depth < 64 && topLevel != XCB_NONE; ++depth) {
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, topLevel), nullptr);
            const xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_NONE);
            std::free(tree);
            if (parent == root_ || parent == XCB_NONE)
                break;
            topLevel = parent;
        }
        if (over != topLevel)
            LOG(Logger::Debug, kCategory, "Click dropped: another window covers the shared one there");
        return over == topLevel;
    }

    // Whether the focus is in the target window (it or one of its own windows).
    bool TargetHasFocusLocked()
    {
        auto* focus = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
        xcb_window_t window = focus ? focus->focus : xcb_window_t(XCB_NONE);
        std::free(focus);
        const auto target = xcb_window_t(target_.sourceId);
        for (int depth = 0; depth < 64 && window != XCB_NONE && window != root_; ++depth) {
            if (window == target)
                return true;
            auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
            window = tree ? tree->parent : xcb_window_t(XCB_NONE);
            std::free(tree);
        }
        return false;
    }

    bool MoveLocked(double x, double y)
    {
        if (!ConnectLocked() || !std::isfinite(x) || !std::isfinite(y))
            return false;
        const std::optional<Rect> area = TargetAreaLocked();
        if (!area) {
            LOG(Logger::Debug, kCategory, "Pointer event dropped: the shared source is not on screen");
            return false;
        }
        // Inside the area whatever the fraction; (1, 1) is the last pixel, not one past it.
        const auto place = [](double fraction, int origin, int size) {
            const double offset = std::clamp(fraction, 0.0, 1.0) * size;
            return int16_t(std::clamp(origin + std::min(std::lround(offset), long(size - 1)), -32768L, 32767L));
        };
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, place(x, area->x, area->width),
                            place(y, area->y, area->height), 0);
        return true;
    }

    void Button(uint8_t type, int button, double x, double y)
    {
        std::lock_guard lock(mutex_);
        const bool moved = MoveLocked(x, y);
        // A release always goes through, where the pointer is when the shared source is gone or no
        // position is given: no button stays held.
        if (type == XCB_BUTTON_PRESS ? !moved || !TargetUnderPointerLocked() : !connection_)
            return;
        xcb_test_fake_input(connection_, type, XButton(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        FlushLocked();
    }

    void Key(uint8_t type, int key)
    {
        std::lock_guard lock(mutex_);
        if (!ConnectLocked())
            return;
        // A release always goes through: no key stays held when the focus moved in between.
        if (type == XCB_KEY_PRESS && target_.window && !TargetHasFocusLocked()) {
            LOG(Logger::Debug, kCategory, "Key dropped: the shared window does not have the focus");
            return;
        }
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
        keysyms_.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping));
        perKeycode_ = perCode;
        minKeycode_ = setup->min_keycode;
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
    InputTarget target_;
    std::unordered_map<uint32_t, uint8_t> keycodes_;
    // The keyboard mapping as loaded: perKeycode_ keysyms for each key from minKeycode_ on.
    std::vector<uint32_t> keysyms_;
    int perKeycode_ = 0;
    xcb_keycode_t minKeycode_ = 0;
};

} // namespace

std::shared_ptr<InputDeviceControl> InputDeviceControl::Create()
{
    return std::make_shared<InputDeviceControlXTest>();
}

} // namespace Halvoren
