#pragma once

#include <optional>
#include <unordered_set>
#include <vector>

#include "room/input/InputDeviceControl.h"

namespace Halvoren {

// Which key and button presses of a remote controller reach the input device.
//
// Keys: printable keys, the editing and navigation keys (Escape, Tab, Backspace, Return, Enter,
// Insert, Delete, Home, End, the arrows, Page Up and Page Down) and Shift, Ctrl and Alt, alone or
// with each other, except what a desktop or the X server acts on: Ctrl and Alt together (virtual
// terminals, Ctrl+Alt+Delete, Ctrl+Alt+Backspace), anything while Super or another modifier is held,
// Alt with Tab, Escape, Space or `, Ctrl with Q, W or Escape. Function keys, Super, AltGr, the locks
// and the media and launch keys are not on the list. A lower-case letter's code is the letter's key.
// Buttons: left, middle and right; none while Alt or another such modifier is held (window managers
// move and resize windows with them), and no left click with any modifier held.
//
// The modifiers a press is judged with are those the device holds, whoever pressed them; a device
// that cannot tell is judged by the modifier keys this list let through and that were not released.
// While the controller holds a modifier whose press was refused (Super, or Alt after Ctrl), its
// other presses are refused too: Ctrl+Alt+Delete does not become Ctrl+Delete, nor Super+L an L.
// A refused press has its release swallowed; a press let through always gets its release, so nothing
// stays held.
//
// Not thread-safe: its owner serialises the calls.
class KeyAllowList {
public:
    // Qt names a letter by its upper-case code; the lower-case code is the same key.
    static int CanonicalKey(int key);
    static bool AllowsKey(int key, const HeldModifiers& held);
    static bool AllowsButton(int button, const HeldModifiers& held);

    // What the device says it holds, or else what this list let through.
    HeldModifiers Modifiers(const std::optional<HeldModifiers>& device) const;

    // Each answers whether the event goes to the device.
    bool PressKey(int key, const HeldModifiers& held);
    bool ReleaseKey(int key);
    bool PressButton(int button, const HeldModifiers& held);
    bool ReleaseButton(int button);

    // Everything let through and not yet released, forgotten with the refused presses: whoever
    // controls next starts with nothing held.
    struct Held {
        std::vector<int> keys;
        std::vector<int> buttons;
    };
    Held TakeHeld();

private:
    // Presses let through and not yet released, and presses refused whose release is still to come.
    struct Presses {
        std::unordered_set<int> held;
        std::unordered_set<int> refused;

        bool Press(int code, bool allowed);
        // A release of a code this list never saw pressed goes through only when it is on the list
        // at all (releasing what is not held changes nothing on the device).
        bool Release(int code, bool listed);
    };

    // Whether the controller holds a modifier this list refused.
    bool CombinationRefused() const;

    Presses keys_;
    Presses buttons_;
};

} // namespace Halvoren
