#pragma once

#include <string>

namespace Halvoren::Configuration {

// How the client reaches the service's HTTPS API; a plain value, copied whole.
struct ConnectionInfo {
    std::string hostname;
    std::string port;
    std::string userAgent;
    int apiVersion = 2;
    std::string trackingId;
};

// Built from the settings; the tracking identifier is made and stored on first use. Any thread.
ConnectionInfo LoadConnectionInfo();
// Stores host, tracking identifier and port; the user agent and API version are recomputed at load.
void SaveConnectionInfo(const ConnectionInfo& info);
std::string GetChatSupportURL();

// The service's production API host and support chat page, used when the settings name none.
inline constexpr char DefaultServerHostname[] = "api.halvoren.studio";
inline constexpr char DefaultServerPort[] = "443";
inline constexpr char DefaultChatSupportURL[] = "https://halvoren.studio/support/chat";

} // namespace Halvoren::Configuration

// When not empty, replaces the configured host (for builds pointed at another service).
extern "C" std::string connectionInfoHostname;
