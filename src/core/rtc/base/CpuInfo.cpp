/*
 * Counts the cores in the affinity mask, or falls back to hardware_concurrency, which may return
 * 0, hence the minimum of 1.
 */
#include "rtc/base/CpuInfo.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace Halvoren::RTC::CpuInfo {

int DetectNumberOfCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace Halvoren::RTC::CpuInfo
