#pragma once

#include <memory>

namespace Halvoren {

// Synthesises pointer, button, key and scroll input on the main display. Positions are fractions
// of that display (0,0 top left, 1,1 bottom right), used unclamped. Buttons: 1 left, 2 middle,
// 3 right, any other value left. Keys are Qt key codes. Any thread; one call at a time.
class InputDeviceControl {
public:
    virtual ~InputDeviceControl() = default;

    // The platform's implementation (XTest on the X display); it connects on first use.
    static std::shared_ptr<InputDeviceControl> Create();

    virtual void Init() {}
    // heldButtons: bit 0 left, bit 1 right, bit 2 middle.
    virtual void GenerateMouseMoveEvent(double x, double y, int heldButtons) = 0;
    virtual void GenerateMouseDownEvent(int button, double x, double y) = 0;
    virtual void GenerateMouseUpEvent(int button, double x, double y) = 0;
    virtual void GenerateKeyDownEvent(int key) = 0;
    virtual void GenerateKeyUpEvent(int key) = 0;
    virtual void GenerateScrollEvent(double deltaX, double deltaY, double x, double y) = 0;
};

} // namespace Halvoren
