#pragma once

// How many times longer a test may wait than its deadline says. The ThreadSanitizer build runs the
// code several times slower, and on a shared machine a deadline sized for the normal build then
// runs out on the slowdown alone; that build's tests get HALVOREN_TEST_TIME_SCALE from their CTest
// properties (tests/CMakeLists.txt). Everywhere else it is unset and the deadlines stand as written.

#include <cstdlib>

namespace Halvoren::Test {

inline int TimeScale()
{
    static const int scale = [] {
        const char* text = std::getenv("HALVOREN_TEST_TIME_SCALE");
        const int value = text ? std::atoi(text) : 1;
        return value >= 1 && value <= 100 ? value : 1;
    }();
    return scale;
}

inline int ScaledMs(int milliseconds)
{
    return milliseconds * TimeScale();
}

} // namespace Halvoren::Test
