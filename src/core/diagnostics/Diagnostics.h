#pragma once

#include <string>

// The core's diagnostics service: the user agent every HTTP and WebSocket client sends, whether the
// application is running, and the description of the machine, the process and the network. Any
// thread may call these; the value getters rebuild their section at every call.
namespace Halvoren::Diagnostics {

// Error reporting is off in this system: these accept their arguments and do nothing.
int Init(const std::string& hostname);
int Deinit();
int SetToken(const std::string& token);

// "Halvoren/<version> (Desktop; Linux <version>)"
std::string GetUserAgent();

// Set "AppIsRunning" in the configuration.
void AppLaunched();
void AppClosed();

std::string GetAppPlatform();
std::string GetAppVersion();
std::string GetOperatingSystem();
std::string GetOSVersion();
std::string GetCPUType();
std::string GetCPUAppUsage();
std::string GetCPUSystemUsage();
std::string GetConnectionType();

// Seven info lines, one per section, in the log.
void LogSystemInfo();

} // namespace Halvoren::Diagnostics
