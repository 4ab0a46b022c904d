#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace Halvoren {

// What a share shows, and so where remote input may land.
struct InputTarget {
    // A window (sourceId its X window) or a screen (sourceId its display's ID as the screen list
    // gives it, -1 the whole desktop).
    bool window = false;
    int64_t sourceId = -1;

    bool operator==(const InputTarget&) const = default;
};

// The modifiers the device holds down, as the system applies them to the next key or click, whoever
// pressed them (the local keyboard too).
struct HeldModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    // Super, Hyper, AltGr or any other modifier but the locks (Caps Lock, Num Lock).
    bool other = false;

    bool operator==(const HeldModifiers&) const = default;
};

// Synthesises pointer, button, key and scroll input inside the target. Positions are fractions of
// the target (0,0 top left, 1,1 bottom right) and never leave it; while a window is the target,
// keys go only to that window when it has the focus, and nothing happens once it is gone, but for
// releases: they always go through (a button's where the pointer is, when the target is gone or
// the position is not a finite number), so nothing stays held. Buttons:
// 1 left, 2 middle, 3 right, any other value left. Keys are Qt key codes. Any thread; one call at a
// time.
class InputDeviceControl {
public:
    virtual ~InputDeviceControl() = default;

    // The platform's implementation (XTest on the X display); it connects on first use.
    static std::shared_ptr<InputDeviceControl> Create();

    virtual void Init() {}
    virtual void SetTarget(const InputTarget& target) { (void)target; }
    // heldButtons: bit 0 left, bit 1 right, bit 2 middle.
    virtual void GenerateMouseMoveEvent(double x, double y, int heldButtons) = 0;
    virtual void GenerateMouseDownEvent(int button, double x, double y) = 0;
    virtual void GenerateMouseUpEvent(int button, double x, double y) = 0;
    virtual void GenerateKeyDownEvent(int key) = 0;
    virtual void GenerateKeyUpEvent(int key) = 0;
    virtual void GenerateScrollEvent(double deltaX, double deltaY, double x, double y) = 0;
    // What the device holds now; none when it cannot tell.
    virtual std::optional<HeldModifiers> Modifiers() { return std::nullopt; }
};

} // namespace Halvoren
