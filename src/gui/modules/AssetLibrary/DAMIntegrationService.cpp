#include "modules/AssetLibrary/DAMIntegrationService.h"

#include "backend/BackendAPIService.h"
#include "backend/DAMAuthenticationProvider.h"
#include "backend/Exception.h"
#include "backend/model/AccountEntities.h"

namespace Halvoren {

using Backend::IntegrationsAccountState;

DAMIntegrationService::DAMIntegrationService(DAMIntegrationType type) : type_(type)
{
    const std::string stored = Backend::DAMAuthenticationProvider::GetIntegrationAccount(type);
    SetAccountState(stored.empty() ? IntegrationsAccountState::Unavailable : IntegrationsAccountState::LoggedIn, stored);
}

DAMIntegrationService::~DAMIntegrationService() = default;

void DAMIntegrationService::SetAccountState(IntegrationsAccountState state, const std::string& accountName)
{
    if (state == state_) {
        return;
    }
    state_ = state;
    if (state != IntegrationsAccountState::FetchingInfo) {
        Backend::DAMAuthenticationProvider::SetIntegrationConnected(type_, accountName);
    }
    Q_EMIT AccountStateChanged(state);
}

QFuture<void> DAMIntegrationService::UpdateAccountInfo()
{
    SetAccountState(IntegrationsAccountState::FetchingInfo, {});
    return Backend::BackendAPIService::Instance()
        ->GetAccountInfo()
        .then(this, [this](const Backend::AccountInfoEntity& account) { UpdateAccountInfo(account); })
        .onFailed(this, [this](const Backend::Exception&) {
            SetAccountState(IntegrationsAccountState::Unavailable, {});
        });
}

void DAMIntegrationService::UpdateAccountInfo(const Backend::AccountInfoEntity& account)
{
    for (const auto& integration : account.integrations) {
        if (integration.type == type_) {
            SetAccountState(IntegrationsAccountState::LoggedIn, integration.user);
            return;
        }
    }
    SetAccountState(IntegrationsAccountState::Unavailable, {});
}

QFuture<void> DAMIntegrationService::SignOut()
{
    return Backend::BackendAPIService::Instance()->DAMSignOut(type_).then(
        this, [this] { SetAccountState(IntegrationsAccountState::Unavailable, {}); });
}

} // namespace Halvoren
