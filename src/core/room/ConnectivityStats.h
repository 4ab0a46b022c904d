#pragma once

#include <cstdint>
#include <string>

namespace Halvoren::Backend {

// The local client's connection summary as the room model reports it to the service.
struct ConnectivityStats {
    double uploadBitRate = 0.0;   // bits per second
    double downloadBitRate = 0.0; // bits per second
    int32_t jitter = 0;           // ms
    int32_t rtt = 0;              // ms
    std::string connectionType;
    std::string platform;
    std::string operatingSystem;
    std::string platformVersion;
    std::string cpuType;
    std::string cpuAppUsage;
    std::string cpuSystemUsage;
};

} // namespace Halvoren::Backend
