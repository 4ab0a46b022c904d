#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "diagnostics/Diagnostics.h"

// The sections that describe the application, the machine, the process and the network, built
// anew at each call. Any thread; the previous CPU tick sample is guarded by a process-wide mutex.
namespace Halvoren::Diagnostics::Report {

void GetAppInfo(nlohmann::json& info);
void GetSystemInfo(nlohmann::json& info);
void GetCPUInfo(nlohmann::json& info);
void GetGPUInfo(nlohmann::json& info);
// The device name of the renderer's shared Vulkan context; nothing where no GUI application exists
// (no such context can be made), and the section then asks Vulkan on its own. The renderer installs
// itself here as the library loads.
using GPUNameSource = std::optional<std::string> (*)();
void SetGPUNameSource(GPUNameSource source);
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

// The context store: one text per context, process-wide, any thread (one mutex).
std::string ContextToString(Context context);
void SetContext(Context context, const std::string& value);
void UnsetContext(Context context);
// Writes the context's text under its key when it is set.
void GetContext(Context context, nlohmann::json& object);

// "timestamp": now in UTC, "%FT%TZ".
void GetTimestamp(nlohmann::json& object);
// The user's device choices that are not empty.
void GetConfiguration(nlohmann::json& object);

// A whole error report as compact JSON: {"errorCode": text, "payload": {...}}, "network" being the
// reporter's sampler (null while it holds nothing).
std::string CreateReport(ErrorCode code, const nlohmann::json& network);

} // namespace Halvoren::Diagnostics::Report
