#pragma once

namespace Halvoren {

// Plane rows start on 64-byte boundaries, so that the widest vector loads of the converters stay aligned.
constexpr int RoundUp64(int value)
{
    return (value + 63) & ~63;
}

} // namespace Halvoren
