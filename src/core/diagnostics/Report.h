#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// The sections that describe the application, the machine, the process and the network, built
// anew at each call. Any thread; the previous CPU tick sample is guarded by a process-wide mutex.
namespace Halvoren::Diagnostics::Report {

void GetAppInfo(nlohmann::json& info);
void GetSystemInfo(nlohmann::json& info);
void GetCPUInfo(nlohmann::json& info);
void GetGPUInfo(nlohmann::json& info);
void GetMemoryInfo(nlohmann::json& info);
void GetDiskInfo(nlohmann::json& info);
void GetConnectionInfo(nlohmann::json& info);

// Kernel values by their sysctl name ("kernel.ostype"); empty text or 0 when unknown.
std::string GetSysctlValueString(const char* name);
int GetSysctlValueInt(const char* name);

std::string GetCPUTranslatedType();
// This process's CPU use since the previous call (since start at the first), in percent of one
// processor; -1 when it cannot be read.
long GetCPUUsagePercentage();
// The whole machine's CPU use since the previous sample, in percent; -1 when the tick counters
// cannot be read. With no tick elapsed since the last sample it repeats the last figure.
int GetCPUSystemUsage(int unused = 0);
int CalculateCPUSystemUsage(uint64_t idleTicks, uint64_t totalTicks, int unused = 0);

// Display names ("Ethernet", "Wi-Fi", or the interface name) of the IPv4 interfaces that are up,
// running and not loopback; no value when the interfaces cannot be listed.
std::optional<std::vector<std::string>> GetActiveInterfaceNames();

} // namespace Halvoren::Diagnostics::Report
