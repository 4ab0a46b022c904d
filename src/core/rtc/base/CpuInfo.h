#pragma once

namespace Halvoren::RTC::CpuInfo {

// The cores this process may run on (its affinity, so `taskset` narrows it), at least 1. Codecs choose
// their threads from it.
int DetectNumberOfCores();

} // namespace Halvoren::RTC::CpuInfo
