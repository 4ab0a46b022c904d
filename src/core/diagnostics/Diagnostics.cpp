#include "diagnostics/Diagnostics.h"

#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "config/JsonReading.h"
#include "diagnostics/Report.h"
#include "log/Logger.h"
#include "platform/Platform.h"

using nlohmann::json;

namespace Halvoren::Diagnostics {
namespace {

std::string Value(void (*section)(json&), const char* key)
{
    json info = json::object();
    section(info);
    return JsonReading::String(info, key);
}

} // namespace

int Init(const std::string&)
{
    return 0;
}

int Deinit()
{
    return -1;
}

int SetToken(const std::string&)
{
    return -1;
}

std::string GetUserAgent()
{
    return Halvoren::GetUserAgent();
}

void AppLaunched()
{
    Configuration::SetPropertyBool(Configuration::AppIsRunningConfigKey, true);
}

void AppClosed()
{
    Configuration::SetPropertyBool(Configuration::AppIsRunningConfigKey, false);
}

std::string GetAppPlatform() { return Value(Report::GetAppInfo, "platform"); }
std::string GetAppVersion() { return Value(Report::GetAppInfo, "version"); }
std::string GetOperatingSystem() { return Value(Report::GetSystemInfo, "platform"); }
std::string GetOSVersion() { return Value(Report::GetSystemInfo, "osVersion"); }
std::string GetCPUType() { return Value(Report::GetCPUInfo, "type"); }
std::string GetCPUAppUsage() { return Value(Report::GetCPUInfo, "usage"); }
std::string GetCPUSystemUsage() { return Value(Report::GetCPUInfo, "systemUsage"); }
std::string GetConnectionType() { return Value(Report::GetConnectionInfo, "connectionType"); }

void LogSystemInfo()
{
    const std::pair<const char*, void (*)(json&)> lines[] = {
        {"App info", Report::GetAppInfo},       {"System info", Report::GetSystemInfo},
        {"CPU info", Report::GetCPUInfo},       {"GPU info", Report::GetGPUInfo},
        {"Memory info", Report::GetMemoryInfo}, {"Disk info", Report::GetDiskInfo},
        {"Connection info", Report::GetConnectionInfo},
    };
    for (const auto& [label, section] : lines) {
        json info = json::object();
        section(info);
        const std::string text = JsonReading::Dump(info);
        LOG(Logger::Info, "Diagnostics", "%s: %s", label, text.c_str());
    }
}

} // namespace Halvoren::Diagnostics
