#include <cmath>
#include <gtest/gtest.h>

#include "modules/Renderer/FrameRateCounter.h"

using Halvoren::FrameRateCounter;
using namespace std::chrono;

TEST(FrameRateCounter, RatesOverTheLastTenSeconds)
{
    const struct {
        const char* what;
        std::vector<double> ticksMs; // times of the ticks, from an arbitrary origin
        float rate;                  // of the last tick
    } cases[] = {
        {"first tick", {0}, 0.0f},
        {"two ticks 40 ms apart", {0, 40}, 25.0f},
        {"eleven ticks over one second", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 10.0f},
        {"a span of 40.9 ms counts whole milliseconds", {0, 40.9}, 25.0f},
        {"old ticks leave the window", {0, 5000, 15000, 15040}, 25.0f},
        {"a lone tick after ten quiet seconds", {0, 10001}, 0.0f},
        // Several ticks within one millisecond: counted over one millisecond, not divided by zero.
        {"a burst inside a millisecond", {0, 0.2, 0.4}, 2000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRateCounter counter;
        const FrameRateCounter::Clock::time_point origin = FrameRateCounter::Clock::now();
        Halvoren::FrameRateMeasurement last;
        FrameRateCounter::Clock::time_point lastTime;
        for (double ms : c.ticksMs) {
            lastTime = origin + duration_cast<FrameRateCounter::Clock::duration>(duration<double, std::milli>(ms));
            last = counter.Tick(lastTime);
        }
        EXPECT_FLOAT_EQ(last.framesPerSecond, c.rate);
        EXPECT_TRUE(std::isfinite(last.framesPerSecond));
        // A measurement carries its time; none is taken from fewer than two ticks.
        EXPECT_EQ(last.time, c.rate == 0.0f ? 0 : duration_cast<nanoseconds>(lastTime.time_since_epoch()).count());
    }
}
