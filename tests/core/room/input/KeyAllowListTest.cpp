/*
 * Plays a remote controller's keyboard, mouse and wheel into the real handler and X device, and
 * checks what the focused window gets from the X server. A Case is a list of Steps: remote ones go
 * as JSON messages through Controller, local ones straight to the server on Recorder's connection.
 * Recorder turns the events of its window into texts and counts the releases. A case holds when
 * the presses match in text and order, the releases are as many, and the server holds nothing
 * afterwards. One Recorder serves a whole test, while every case gets a new, freshly granted
 * Controller.
 */
#include "capture/StreamIdentifier.h"
#include "room/DataChannelMessage.h"
#include "room/input/InputDeviceControl.h"
#include "room/input/RemoteInputHandler.h"
#include "support/XWindowClient.h"

#include <gtest/gtest.h>

#include <Qt>

#include <nlohmann/json.hpp>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Halvoren;
using Halvoren::Test::XWindowClient;

namespace {

// A window over the whole screen with the focus, as the application a controller types into: it
// writes down every key and button press the X server gives it, with the modifiers the server
// applied to it ("Ctrl+c", "Alt", "Super+l", "button3").
class Recorder {
public:
    // Event mask and focus have to be in place before the first key, or the window would not get
    // it. The keymap is read once, so KeyName and LocalKey go by the layout of this moment.
    Recorder()
    {
        xcb_connection_t* c = client.Connection();
        window = client.Window(0, 0, 1280, 720, 0x202020);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                              XCB_EVENT_MASK_BUTTON_RELEASE;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        // A key held across a few steps must not come back as the server's own repeats.
        const uint32_t repeat = XCB_AUTO_REPEAT_MODE_OFF;
        xcb_change_keyboard_control(c, XCB_KB_AUTO_REPEAT_MODE, &repeat);
        client.Sync();
        LoadKeymap();
    }

    // The presses since the last call; releases are counted.
    std::vector<std::string> Take()
    {
        // xcb_poll_for_event does not wait for events, so the sync comes first to have them queued
        // before the loop asks.
        client.Sync();
        std::vector<std::string> presses;
        while (xcb_generic_event_t* event = xcb_poll_for_event(client.Connection())) {
            // The top bit marks events sent by a client with SendEvent; left in, it would keep
            // them from matching any case.
            switch (event->response_type & 0x7f) {
            case XCB_KEY_PRESS: {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                // An event's state holds the modifiers as they were just before it. Ctrl pressed
                // first is therefore "Control", Shift pressed next is "Ctrl+Shift", and a z after
                // them "Ctrl+Shift+z".
                presses.push_back(ModifierText(key->state) + KeyName(key->detail));
                break;
            }
            case XCB_BUTTON_PRESS: {
                const auto* button = reinterpret_cast<xcb_button_press_event_t*>(event);
                presses.push_back(ModifierText(button->state) + "button" + std::to_string(button->detail));
                break;
            }
            case XCB_KEY_RELEASE:
            case XCB_BUTTON_RELEASE:
                ++releases;
                break;
            }
            std::free(event);
        }
        return presses;
    }

    // Keys and buttons the server holds down (from any client).
    std::string Held()
    {
        // An empty result means that nothing is down. Keys come as names with a space behind each,
        // read from the keymap's bits: keycode 38 is bit 6 of byte 4.
        client.Sync();
        std::string held;
        auto* keymap = xcb_query_keymap_reply(client.Connection(), xcb_query_keymap(client.Connection()), nullptr);
        for (int code = 8; keymap && code < 256; ++code)
            if (keymap->keys[code / 8] & (1 << (code % 8)))
                held += KeyName(uint8_t(code)) + " ";
        std::free(keymap);
        auto* pointer =
            xcb_query_pointer_reply(client.Connection(), xcb_query_pointer(client.Connection(), client.Root()), nullptr);
        // The number printed is the set of buttons as bits, not a button number: button 3 alone is
        // 0x400, shifted to 4, and buttons 1 and 3 together give 5.
        if (pointer && (pointer->mask & 0x1f00))
            held += "buttons " + std::to_string(pointer->mask >> 8);
        std::free(pointer);
        return held;
    }

    // Whatever a case left held goes up, so the next case starts from nothing held.
    void ReleaseAll()
    {
        client.Sync();
        auto* keymap = xcb_query_keymap_reply(client.Connection(), xcb_query_keymap(client.Connection()), nullptr);
        for (int code = 8; keymap && code < 256; ++code)
            if (keymap->keys[code / 8] & (1 << (code % 8)))
                xcb_test_fake_input(client.Connection(), XCB_KEY_RELEASE, uint8_t(code), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(keymap);
        for (uint8_t button = 1; button <= 5; ++button)
            xcb_test_fake_input(client.Connection(), XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The window gets these releases as well. Take clears them out of the queue but counts
        // them, so releases is set back to 0 after this and not before.
        Take();
    }

    // A key of the local keyboard (another client than the controller's device), by its keysym.
    void LocalKey(uint8_t type, uint32_t keysym)
    {
        // codes.at throws std::out_of_range when the layout has no key for the keysym, so a
        // missing lock or modifier does not pass unnoticed. The event comes from Recorder's
        // connection and never goes through the handler.
        xcb_test_fake_input(client.Connection(), type, codes.at(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        client.Sync();
    }

    XWindowClient client;
    xcb_window_t window = XCB_NONE;
    // Grows with each Take that finds releases and is never reset by the class; a test zeroes it
    // before each case.
    int releases = 0;

private:
    // Fills both directions from the first, unshifted symbol of each keycode. A keycode without a
    // symbol is kept in keysyms as 0 but left out of codes. When two keycodes carry the same
    // symbol, emplace keeps the lower one.
    void LoadKeymap()
    {
        const xcb_setup_t* setup = xcb_get_setup(client.Connection());
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* mapping = xcb_get_keyboard_mapping_reply(
            client.Connection(), xcb_get_keyboard_mapping(client.Connection(), setup->min_keycode, uint8_t(count)),
            nullptr);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        for (int code = 0; code < count; ++code) {
            const uint32_t symbol = symbols[code * mapping->keysyms_per_keycode];
            keysyms[uint8_t(setup->min_keycode + code)] = symbol;
            if (symbol != 0)
                codes.emplace(symbol, uint8_t(setup->min_keycode + code));
        }
        std::free(mapping);
    }

    // Tried in order: printable ASCII as itself, function keys by their distance from 0xffbe
    // (0xffbf is one further, so "F2"), the table, and last the number in hex. Space is left out
    // of the first step and gets its name from the table. Left and right variants share a name, so
    // an expected text does not say which of the two was pressed.
    std::string KeyName(uint8_t code) const
    {
        const auto it = keysyms.find(code);
        const uint32_t symbol = it == keysyms.end() ? 0 : it->second;
        if (symbol > 0x20 && symbol < 0x7f)
            return std::string(1, char(symbol));
        if (symbol >= 0xffbe && symbol <= 0xffc9)
            return "F" + std::to_string(symbol - 0xffbe + 1);
        static const std::unordered_map<uint32_t, const char*> names = {
            {0x20, "space"},     {0xffe1, "Shift"},  {0xffe2, "Shift"},     {0xffe3, "Control"}, {0xffe4, "Control"},
            {0xff7f, "Num_Lock"}, {0xffe5, "Caps_Lock"}, {0xffe9, "Alt"},     {0xffea, "Alt"},    {0xffeb, "Super"},     {0xffec, "Super"},   {0xfe03, "AltGr"},
            {0xff09, "Tab"},     {0xff08, "BackSpace"}, {0xff0d, "Return"}, {0xff8d, "KP_Enter"}, {0xff1b, "Escape"},
            {0xffff, "Delete"},  {0xff63, "Insert"}, {0xff50, "Home"},      {0xff57, "End"},     {0xff51, "Left"},
            {0xff52, "Up"},      {0xff53, "Right"},  {0xff54, "Down"},      {0xff55, "Prior"},   {0xff56, "Next"},
        };
        const auto name = names.find(symbol);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", symbol);
        return name == names.end() ? hex : name->second;
    }

    // Writes the modifiers in one fixed order, whichever was pressed first: Shift then Alt still
    // gives "Alt+Shift+". Num Lock and Caps Lock have state bits of their own that are not
    // written, so an h typed with both on is still "h".
    static std::string ModifierText(uint16_t state)
    {
        std::string text;
        if (state & XCB_MOD_MASK_CONTROL)
            text += "Ctrl+";
        if (state & XCB_MOD_MASK_1)
            text += "Alt+";
        if (state & XCB_MOD_MASK_SHIFT)
            text += "Shift+";
        if (state & XCB_MOD_MASK_4)
            text += "Super+";
        if (state & XCB_MOD_MASK_5)
            text += "AltGr+";
        return text;
    }

    std::unordered_map<uint8_t, uint32_t> keysyms;
    std::unordered_map<uint32_t, uint8_t> codes;
};

// LocalDown and LocalUp carry an X keysym and go through Recorder::LocalKey; the others become
// messages from the controller.
enum Kind { KeyDown, KeyUp, ButtonDown, ButtonUp, Scroll, LocalDown, LocalUp };

struct Step {
    Kind kind;
    int value;  // Qt key, button, or for the local keyboard an X keysym
};

std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts)
{
    std::vector<Step> steps;
    for (const auto& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// The keys pressed in order and released in reverse, as a hand plays a shortcut.
std::vector<Step> Chord(std::initializer_list<int> keys)
{
    std::vector<Step> steps;
    for (const int key : keys)
        steps.push_back({KeyDown, key});
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        steps.push_back({KeyUp, *it});
    return steps;
}

// Each key is up again before the next goes down, so no key modifies another, unlike in Chord.
std::vector<Step> Taps(std::initializer_list<int> keys)
{
    std::vector<Step> steps;
    for (const int key : keys) {
        steps.push_back({KeyDown, key});
        steps.push_back({KeyUp, key});
    }
    return steps;
}

std::vector<Step> Click(int button) { return {{ButtonDown, button}, {ButtonUp, button}}; }

std::vector<Step> WithControl(std::vector<Step> inner)
{
    return Steps({{{KeyDown, Qt::Key_Control}}, inner, {{KeyUp, Qt::Key_Control}}});
}

constexpr uint32_t kSuperL = 0xffeb;
constexpr uint32_t kControlL = 0xffe3;
constexpr uint32_t kNumLock = 0xff7f;
constexpr uint32_t kCapsLock = 0xffe5;

// A lock key of the local keyboard pressed and released: the lock goes on, or off again.
std::vector<Step> LocalTap(uint32_t keysym) { return {{LocalDown, int(keysym)}, {LocalUp, int(keysym)}}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
    // A refused press is simply absent, so Ctrl+Q expects only "Control". An empty list means that
    // the window saw no press at all.
    std::vector<std::string> received;  // the presses the focused window gets
};

// A refused press must leave nothing behind. In "Ctrl held while Alt was refused, then Ctrl+C" the
// Alt is dropped, the repeated Ctrl adds no second "Control", and C arrives as "Ctrl+c" because
// the refused Alt does not count as held. "Alt+F4 after AltGr down and up" is the reverse: the
// release of the refused AltGr must not clear the Alt still held, or F4 would get through.
const std::vector<Case>& Cases()
{
    using Q = Qt::Key;
    // The local keyboard counts too. While it holds Super the controller's L is refused, and while
    // it holds Ctrl so is Alt; "Super" and "Control" in those lists are the local presses. The Num
    // Lock and Caps Lock case taps both again at its end because locks outlive a case, and the
    // window gets those taps as presses as well. Where Q is let through and then pressed again
    // under Ctrl, the second press is refused but the release must still pass, since the first
    // press holds the key down.
    static const std::vector<Case> cases = {
        // What a desktop or the X server acts on.
        {"Ctrl with lower-case q", Chord({Q::Key_Control, 0x71}), {"Control"}},
        {"Ctrl with lower-case w", Chord({Q::Key_Control, 0x77}), {"Control"}},
        {"Ctrl+Q and Ctrl+W", WithControl(Taps({Q::Key_Q, Q::Key_W})), {"Control"}},
        {"Ctrl+Shift+Q", Chord({Q::Key_Control, Q::Key_Shift, Q::Key_Q}), {"Control", "Ctrl+Shift"}},
        {"Ctrl+Escape", Chord({Q::Key_Control, Q::Key_Escape}), {"Control"}},
        {"Ctrl+Alt+F2", Chord({Q::Key_Control, Q::Key_Alt, Q::Key_F2}), {"Control"}},
        {"Ctrl+Alt+T", Chord({Q::Key_Control, Q::Key_Alt, Q::Key_T}), {"Control"}},
        {"Ctrl+Alt+Delete", Chord({Q::Key_Control, Q::Key_Alt, Q::Key_Delete}), {"Control"}},
        {"Ctrl+Alt+Backspace", Chord({Q::Key_Control, Q::Key_Alt, Q::Key_Backspace}), {"Control"}},
        {"Alt then Ctrl: the Ctrl is refused", Chord({Q::Key_Alt, Q::Key_Control, Q::Key_Delete}), {"Alt"}},
        {"Alt+F2", Chord({Q::Key_Alt, Q::Key_F2}), {"Alt"}},
        {"Alt+F4", Chord({Q::Key_Alt, Q::Key_F4}), {"Alt"}},
        {"Alt+Tab", Chord({Q::Key_Alt, Q::Key_Tab}), {"Alt"}},
        {"Alt+Shift+Backtab", Chord({Q::Key_Alt, Q::Key_Shift, Q::Key_Backtab}), {"Alt", "Alt+Shift"}},
        {"Alt+Space, Alt+Escape, Alt+`",
         Steps({{{KeyDown, Q::Key_Alt}}, Taps({Q::Key_Space, Q::Key_Escape, Q::Key_QuoteLeft}), {{KeyUp, Q::Key_Alt}}}),
         {"Alt"}},
        {"Alt+F4 after AltGr down and up",
         {{KeyDown, Q::Key_Alt},
          {KeyDown, Q::Key_AltGr},
          {KeyUp, Q::Key_AltGr},
          {KeyDown, Q::Key_F4},
          {KeyUp, Q::Key_F4},
          {KeyUp, Q::Key_Alt}},
         {"Alt"}},
        {"Super (Meta)", Taps({Q::Key_Meta, Q::Key_Super_L}), {}},
        {"Super+L", Chord({Q::Key_Meta, Q::Key_L}), {}},
        {"Super then a click", Steps({{{KeyDown, Q::Key_Super_L}}, Click(1), {{KeyUp, Q::Key_Super_L}}}), {}},
        {"function keys", Taps({Q::Key_F1, Q::Key_F5, Q::Key_F11}), {}},
        {"media and launch keys", Taps({Q::Key_VolumeUp, Q::Key_PowerOff, Q::Key_Launch0, Q::Key_Print}), {}},
        {"L while the local keyboard holds Super",
         Steps({{{LocalDown, int(kSuperL)}}, Taps({Q::Key_L}), {{LocalUp, int(kSuperL)}}}),
         {"Super"}},
        {"Alt while the local keyboard holds Ctrl",
         Steps({{{LocalDown, int(kControlL)}}, Chord({Q::Key_Alt, Q::Key_T}), {{LocalUp, int(kControlL)}}}),
         {"Control"}},
        {"a key let through, pressed again as Ctrl+Q, is released",
         {{KeyDown, Q::Key_Q}, {KeyDown, Q::Key_Control}, {KeyDown, Q::Key_Q}, {KeyUp, Q::Key_Q}, {KeyUp, Q::Key_Control}},
         {"q", "Control"}},
        {"Ctrl held while Alt was refused, then Ctrl+C",
         {{KeyDown, Q::Key_Control},
          {KeyDown, Q::Key_Alt},
          {KeyDown, Q::Key_Control},  // the sender's repeat
          {KeyUp, Q::Key_Alt},
          {KeyDown, Q::Key_C},
          {KeyUp, Q::Key_C},
          {KeyUp, Q::Key_Control}},
         {"Control", "Ctrl+c"}},
        {"a release without its press", {{KeyUp, Q::Key_A}, {KeyUp, Q::Key_Meta}}, {}},

        // Ordinary typing.
        {"letters", Taps({Q::Key_H, 0x69, Q::Key_Z}), {"h", "i", "z"}},
        {"digits and punctuation", Taps({Q::Key_1, Q::Key_0, Q::Key_Period, Q::Key_Space}), {"1", "0", ".", "space"}},
        {"Shift+letter", Chord({Q::Key_Shift, Q::Key_A}), {"Shift", "Shift+a"}},
        {"Ctrl+C, Ctrl+V, Ctrl+Z", WithControl(Taps({Q::Key_C, Q::Key_V, Q::Key_Z})), {"Control", "Ctrl+c", "Ctrl+v", "Ctrl+z"}},
        {"Ctrl+Shift+Z", Chord({Q::Key_Control, Q::Key_Shift, Q::Key_Z}), {"Control", "Ctrl+Shift", "Ctrl+Shift+z"}},
        {"arrows", Taps({Q::Key_Left, Q::Key_Up, Q::Key_Right, Q::Key_Down}), {"Left", "Up", "Right", "Down"}},
        {"Home, End, Page Up, Page Down", Taps({Q::Key_Home, Q::Key_End, Q::Key_PageUp, Q::Key_PageDown}),
         {"Home", "End", "Prior", "Next"}},
        {"editing keys", Taps({Q::Key_Backspace, Q::Key_Delete, Q::Key_Return, Q::Key_Tab, Q::Key_Escape, Q::Key_Insert}),
         {"BackSpace", "Delete", "Return", "Tab", "Escape", "Insert"}},
        {"Shift+Tab", Chord({Q::Key_Shift, Q::Key_Backtab}), {"Shift", "Shift+Tab"}},
        {"Ctrl+arrow", Chord({Q::Key_Control, Q::Key_Left}), {"Control", "Ctrl+Left"}},
        {"typing while Num Lock and Caps Lock are on",
         Steps({LocalTap(kNumLock), LocalTap(kCapsLock), Taps({Q::Key_H}), Chord({Q::Key_Control, Q::Key_C}),
                LocalTap(kNumLock), LocalTap(kCapsLock)}),
         {"Num_Lock", "Caps_Lock", "h", "Control", "Ctrl+c", "Num_Lock", "Caps_Lock"}},
        {"Alt+letter", Chord({Q::Key_Alt, Q::Key_F}), {"Alt", "Alt+f"}},
        {"Alt+Shift+letter", Chord({Q::Key_Alt, Q::Key_Shift, Q::Key_D}), {"Alt", "Alt+Shift", "Alt+Shift+d"}},

        // Buttons: left, middle and right alone; no left click with Ctrl; nothing else.
        {"buttons", Steps({Click(0), Click(1), Click(2), Click(3), Click(7), Click(8)}), {"button1", "button2", "button3"}},
        {"buttons with Ctrl", WithControl(Steps({Click(0), Click(1), Click(2), Click(3), Click(7), Click(8)})),
         {"Control", "Ctrl+button2", "Ctrl+button3"}},
        {"buttons with Alt", Steps({{{KeyDown, Q::Key_Alt}}, Click(1), Click(3), {{KeyUp, Q::Key_Alt}}}), {"Alt"}},
        {"the wheel", {{Scroll, 1}}, {"button4"}},
    };
    return cases;
}

const std::string kInputId = StreamIdentifier(StreamType::Screenshare, "share1", "local", {}).ToString(true);
const std::string kAliceStream = StreamIdentifier(StreamType::Participant, "cam", "alice", {}).ToString(true);

// A granted controller's events through the handler and the X input device.
struct Controller {
    Controller()
    {
        // The first option turns on the check of who sends, the second the filter of keys and
        // buttons.
        handler.Init({true, true});
        handler.SetInputDeviceControl(InputDeviceControl::Create());
        handler.SetSender([](const std::string&) { return true; });
        // Alice's participant is in the room (its first appearance) and the service vouches for it.
        handler.SetDirectory([](const std::string& participant) { return participant == "p-alice" ? uint64_t(1) : uint64_t(0); });
        handler.SetVouchedParticipants({{"p-alice", "alice", "Alice", "claim-1"}});
        handler.SetInputID(kInputId, InputTarget{false, -1});
        // The request comes before the grant: a grant lets in the participant that asked, and
        // without a request there is none it could belong to.
        Send({{"type", "app-ctrl-permission-request"}, {"a", kInputId}, {"u", "alice"}});
        handler.GrantControlPermission("alice");
    }
    void Send(const nlohmann::json& message) { handler.HandleMessage({kAliceStream, message.dump(), "p-alice"}); }
    void Event(const char* event, nlohmann::json payload)
    {
        Send({{"type", "app-ctrl"}, {"a", kInputId}, {"u", "alice"}, {"t", 1}, {"e", event}, {"p", payload}});
    }

    RemoteInputHandler handler;
};

TEST(KeyAllowList, WhatTheXServerReceivesFromAGrantedController)
{
    Recorder recorder;
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        // A new handler and device for each case, so no key, button or grant they remember reaches
        // the next one.
        Controller controller;
        recorder.Take();
        recorder.releases = 0;
        for (const auto& step : c.steps) {
            switch (step.kind) {
            case KeyDown:
                controller.Event("key-down", {{"k", step.value}});
                break;
            case KeyUp:
                controller.Event("key-up", {{"k", step.value}});
                break;
            case ButtonDown:
                controller.Event("mouse-down", {{"b", step.value}, {"x", 0.5}, {"y", 0.5}});
                break;
            case ButtonUp:
                controller.Event("mouse-up", {{"b", step.value}, {"x", 0.5}, {"y", 0.5}});
                break;
            case Scroll:
                controller.Event("scroll", {{"d", {{"x", 0}, {"y", step.value}}}, {"x", 0.5}, {"y", 0.5}});
                break;
            case LocalDown:
                recorder.LocalKey(XCB_KEY_PRESS, uint32_t(step.value));
                break;
            case LocalUp:
                recorder.LocalKey(XCB_KEY_RELEASE, uint32_t(step.value));
                break;
            }
        }
        const std::vector<std::string> received = recorder.Take();
        // A failed expectation does not stop the loop, so the case still gets to ReleaseAll and
        // the next one starts with nothing held.
        EXPECT_EQ(received, c.received);
        // Every press the window got was released, and nothing else was.
        EXPECT_EQ(recorder.releases, int(received.size()));
        EXPECT_EQ(recorder.Held(), "");
        recorder.ReleaseAll();
    }
}

// The controller's own releases are no longer obeyed once control ends: what it held goes up then.
TEST(KeyAllowList, NothingStaysHeldWhenControlEnds)
{
    struct Ending {
        const char* name;
        void (*end)(RemoteInputHandler&);
    };
    const Ending endings[] = {
        {"revoked", [](RemoteInputHandler& handler) { handler.RevokeControlPermission("alice"); }},
        {"the share ends", [](RemoteInputHandler& handler) { handler.ClearInputID(kInputId); }},
    };
    Recorder recorder;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        Controller controller;
        recorder.Take();
        recorder.releases = 0;
        // The button goes first: with Shift already down, a left press would be refused and there
        // would be no button to let go.
        controller.Event("mouse-down", {{"b", 1}, {"x", 0.5}, {"y", 0.5}});
        controller.Event("key-down", {{"k", int(Qt::Key_Shift)}});
        controller.Event("key-down", {{"k", int(Qt::Key_A)}});
        ending.end(controller.handler);
        // Arrives after control has ended and is not obeyed; the end itself has released A by
        // then, with Shift and the button.
        controller.Event("key-up", {{"k", int(Qt::Key_A)}});
        EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"button1", "Shift", "Shift+a"}));
        EXPECT_EQ(recorder.releases, 3);
        EXPECT_EQ(recorder.Held(), "");
        recorder.ReleaseAll();
    }
}

} // namespace
