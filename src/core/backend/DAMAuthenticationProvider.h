#pragma once

#include <string>

#include "backend/DAMIntegrationType.h"

namespace Halvoren::Backend {

// The account name of each connected asset-library integration, kept in the session configuration
// so the panel can show it before the service has answered. Stateless.
class DAMAuthenticationProvider {
public:
    static std::string ConfigKeyForIntegration(DAMIntegrationType type);
    // Empty when no account is known.
    static std::string GetIntegrationAccount(DAMIntegrationType type);
    // An empty name forgets the account.
    static void SetIntegrationConnected(DAMIntegrationType type, const std::string& accountName);
};

} // namespace Halvoren::Backend
