#pragma once

#include <cstdint>

namespace Halvoren::RTC {

inline constexpr int64_t kNumMicrosecsPerMillisec = 1000;
inline constexpr int64_t kNumMicrosecsPerSec = 1000000;
inline constexpr int64_t kNumNanosecsPerMicrosec = 1000;

// CLOCK_MONOTONIC, the clock GStreamer's system clock reads, so frame times and buffer PTS agree.
int64_t TimeNanos();
int64_t TimeMicros();
int64_t TimeMillis();

} // namespace Halvoren::RTC
