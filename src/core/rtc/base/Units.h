/*
 * Wraps durations and bitrates in separate types, so that one cannot be passed for the other and a
 * raw number has to come in through a named unit. Each type holds one int64_t, in microseconds or
 * in bits per second, and compares by it. A default-constructed value is zero.
 */
#pragma once

#include <compare>
#include <cstdint>

namespace Halvoren::RTC {

// A duration with microsecond resolution.
class TimeDelta {
public:
    constexpr TimeDelta() = default;
    static constexpr TimeDelta Micros(int64_t us) { return TimeDelta(us); }
    static constexpr TimeDelta Millis(int64_t ms) { return TimeDelta(ms * 1000); }
    static constexpr TimeDelta Seconds(int64_t s) { return TimeDelta(s * 1000000); }
    static constexpr TimeDelta Zero() { return TimeDelta(0); }
    constexpr int64_t us() const { return us_; }
    // Truncates toward zero: 1999 us gives 1 ms.
    constexpr int64_t ms() const { return us_ / 1000; }
    constexpr double seconds() const { return double(us_) / 1e6; }
    constexpr auto operator<=>(const TimeDelta&) const = default;

private:
    explicit constexpr TimeDelta(int64_t us) : us_(us) {}
    int64_t us_ = 0;
};

// A bitrate in bits per second.
class DataRate {
public:
    constexpr DataRate() = default;
    static constexpr DataRate BitsPerSec(int64_t bps) { return DataRate(bps); }
    static constexpr DataRate KilobitsPerSec(int64_t kbps) { return DataRate(kbps * 1000); }
    static constexpr DataRate Zero() { return DataRate(0); }
    constexpr int64_t bps() const { return bps_; }
    // Rounds to the nearest, unlike ms(): 1499 bps gives 1 and 1500 bps gives 2.
    constexpr int64_t kbps() const { return (bps_ + 500) / 1000; }
    constexpr auto operator<=>(const DataRate&) const = default;

private:
    explicit constexpr DataRate(int64_t bps) : bps_(bps) {}
    int64_t bps_ = 0;
};

} // namespace Halvoren::RTC
