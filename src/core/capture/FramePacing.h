#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Halvoren::Stream {

// Paces a capture loop to a frame rate: SleepUntilFrameEnd returns one interval after startUs (steady
// clock, µs), sleeping in 1 ms steps and spinning for the last millisecond. A rate that is not a
// positive finite number has no interval: the call then sleeps 1 ms. Statistics of the request
// intervals are shared by every loop using one pacer and logged every 5 s under its category; any
// thread, the counters are atomic.
class FramePacer {
public:
    explicit FramePacer(std::string category)
        : category_(std::move(category))
    {
    }

    void SleepUntilFrameEnd(int64_t startUs, double frameRate);
    static int64_t NowUs();
    // Whole µs of one frame at the rate; 0 for a rate that is not a positive finite number.
    static int64_t IntervalUs(double frameRate);

private:
    const std::string category_;
    std::atomic<int64_t> statsTimeReference_{0};
    std::atomic<int64_t> accFrameTime_{0};
    std::atomic<int64_t> frameCount_{0};
};

} // namespace Halvoren::Stream
