#pragma once

#include <string>
#include <vector>

// Values of the deployment the client is built for: the application's reverse-domain identifier
// and the identity-service environments that belong to each backend host.
namespace Halvoren::Backend {

inline constexpr char kBundleIdentifier[] = "studio.halvoren.HalvorenStudio";

struct Auth0Environment {
    std::string name;
    // The backend host equals host (exact, case-sensitive), or, when hostSuffix is set, ends with it.
    std::string host;
    std::string hostSuffix;
    std::string domain;
    // A setting, so that a deployment can change the client without a new build.
    std::string clientIDConfigKey;
    std::string defaultClientID;
};

// In the order they are tested; the first match wins.
const std::vector<Auth0Environment>& GetAuth0Environments();

} // namespace Halvoren::Backend
