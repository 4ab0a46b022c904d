#pragma once

#include <cstdint>

// The drawing tools and the shapes they make; the draw panel's documents use the same numbers.
enum class DrawingsShapeType : int32_t {
    DrawingsLinePath = 0,
    DrawingsLine = 1,
    Arrow = 2,
    Dash = 3,
    Circle = 4,
    Square = 5,
    Text = 6,
    DrawingsErasedLinePath = 7,
};
