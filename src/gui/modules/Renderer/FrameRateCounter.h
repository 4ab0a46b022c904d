#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace Halvoren {

// A rate sample: frames per second and the steady-clock time (ns) it was taken at; a consumer
// recognises a new measurement by its time.
struct FrameRateMeasurement {
    float framesPerSecond = 0.0f;
    int64_t time = 0;

    bool operator==(const FrameRateMeasurement&) const = default;
};

// Counts events over the last ten seconds. One thread at a time; no locks.
class FrameRateCounter {
public:
    using Clock = std::chrono::steady_clock;

    FrameRateMeasurement Tick() { return Tick(Clock::now()); }
    // The same at a given time, for callers that own the clock.
    FrameRateMeasurement Tick(Clock::time_point now);

private:
    std::vector<Clock::time_point> samples_;
};

} // namespace Halvoren
