#include "room/input/KeyAllowList.h"

#include <Qt>

namespace Halvoren {

namespace {

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt;
}

bool IsListedKey(int key)
{
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde)
        return true;
    switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return IsModifierKey(key);
    }
}

// Keys that make a combination of the next press, whether this list passes them or not.
bool IsCombiningKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

bool IsListedButton(int button)
{
    return button >= 1 && button <= 3;
}

} // namespace

int KeyAllowList::CanonicalKey(int key)
{
    return key >= 'a' && key <= 'z' ? key - 'a' + Qt::Key_A : key;
}

bool KeyAllowList::AllowsKey(int key, const HeldModifiers& held)
{
    key = CanonicalKey(key);
    if (!IsListedKey(key) || held.other)
        return false;
    // A modifier's own press counts with those already held: Ctrl then Alt is Ctrl+Alt.
    const bool control = held.control || key == Qt::Key_Control;
    const bool alt = held.alt || key == Qt::Key_Alt;
    if (control && alt)
        return false;
    // Window switching and the window menu.
    if (alt && (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Space ||
                key == Qt::Key_QuoteLeft))
        return false;
    // Quitting or closing whatever has the focus, and the desktop's menu.
    if (control && (key == Qt::Key_Q || key == Qt::Key_W || key == Qt::Key_Escape))
        return false;
    return true;
}

bool KeyAllowList::AllowsButton(int button, const HeldModifiers& held)
{
    if (!IsListedButton(button) || held.alt || held.other)
        return false;
    return button != 1 || !(held.shift || held.control);
}

HeldModifiers KeyAllowList::Modifiers(const std::optional<HeldModifiers>& device) const
{
    if (device)
        return *device;
    return {keys_.held.contains(Qt::Key_Shift), keys_.held.contains(Qt::Key_Control), keys_.held.contains(Qt::Key_Alt),
            false};
}

bool KeyAllowList::PressKey(int key, const HeldModifiers& held)
{
    return keys_.Press(CanonicalKey(key), AllowsKey(key, held) && !CombinationRefused());
}

bool KeyAllowList::ReleaseKey(int key)
{
    key = CanonicalKey(key);
    return keys_.Release(key, IsListedKey(key));
}

bool KeyAllowList::PressButton(int button, const HeldModifiers& held)
{
    return buttons_.Press(button, AllowsButton(button, held) && !CombinationRefused());
}

bool KeyAllowList::ReleaseButton(int button)
{
    return buttons_.Release(button, IsListedButton(button));
}

KeyAllowList::Held KeyAllowList::TakeHeld()
{
    Held held{{keys_.held.begin(), keys_.held.end()}, {buttons_.held.begin(), buttons_.held.end()}};
    keys_ = {};
    buttons_ = {};
    return held;
}

bool KeyAllowList::CombinationRefused() const
{
    // A modifier let through whose repeat was refused is held all the same, and refuses nothing.
    for (const int key : keys_.refused)
        if (IsCombiningKey(key) && !keys_.held.contains(key))
            return true;
    return false;
}

bool KeyAllowList::Presses::Press(int code, bool allowed)
{
    if (allowed)
        held.insert(code);
    else
        refused.insert(code);
    return allowed;
}

bool KeyAllowList::Presses::Release(int code, bool listed)
{
    const bool wasRefused = refused.erase(code) > 0;
    // Held wins: a key let through and then pressed again with a refused combination is held all the same.
    if (held.erase(code) > 0)
        return true;
    return listed && !wasRefused;
}

} // namespace Halvoren
