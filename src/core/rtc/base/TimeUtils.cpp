/*
 * Reads the monotonic clock in nanoseconds; the coarser readings divide that value, so fractions
 * are cut off.
 */
#include "rtc/base/TimeUtils.h"

#include <ctime>

namespace Halvoren::RTC {

int64_t TimeNanos()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t TimeMicros()
{
    return TimeNanos() / kNumNanosecsPerMicrosec;
}

int64_t TimeMillis()
{
    return TimeNanos() / 1000000;
}

} // namespace Halvoren::RTC
