/*
 * Remembers the account name of a connected asset integration in the configuration, under a key
 * chosen by its type. The stored value is the account name, although the keys are named for
 * tokens.
 */
#include "backend/DAMAuthenticationProvider.h"

#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"

namespace Halvoren::Backend {

std::string DAMAuthenticationProvider::ConfigKeyForIntegration(DAMIntegrationType type)
{
    return type == DAMIntegrationType::FrameIO ? Configuration::FrameIOTokenConfigKey
                                               : Configuration::BoxTokenConfigKey;
}

std::string DAMAuthenticationProvider::GetIntegrationAccount(DAMIntegrationType type)
{
    // A missing entry reads as an empty name, the same value that makes SetIntegrationConnected
    // remove the entry.
    return Configuration::GetPropertyString(ConfigKeyForIntegration(type), {});
}

void DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType type, const std::string& accountName)
{
    if (accountName.empty())
        Configuration::RemoveProperty(ConfigKeyForIntegration(type));
    else
        Configuration::SetPropertyString(ConfigKeyForIntegration(type), accountName);
}

} // namespace Halvoren::Backend
