#pragma once

#include <cstdint>
#include <string>

#include <QFuture>
#include <QObject>

#include "backend/DAMIntegrationType.h"

namespace Halvoren {
namespace Backend {
struct AccountInfoEntity;

// The state of the user's account at one asset-library provider.
enum class IntegrationsAccountState : int32_t {
    FetchingInfo = 0,
    LoggedIn = 1,
    Unavailable = 2,
};
} // namespace Backend

// The GUI's view of the user's account at one asset-library provider (Box or Frame.io): whether it
// is connected, under which name (kept in the configuration, so a later room starts signed in),
// refreshed from the user's account record when an authorisation comes back. GUI thread.
class DAMIntegrationService : public QObject {
    Q_OBJECT
public:
    explicit DAMIntegrationService(DAMIntegrationType type);
    ~DAMIntegrationService() override;

    DAMIntegrationType GetIntegrationType() const { return type_; }
    Backend::IntegrationsAccountState GetAccountState() const { return state_; }
    // Asks the service for the account record; the state is FetchingInfo meanwhile.
    QFuture<void> UpdateAccountInfo();
    // LoggedIn with the provider's user name when the record lists this integration.
    void UpdateAccountInfo(const Backend::AccountInfoEntity& account);
    QFuture<void> SignOut();

Q_SIGNALS:
    void AccountStateChanged(Halvoren::Backend::IntegrationsAccountState state);

private:
    void SetAccountState(Backend::IntegrationsAccountState state, const std::string& accountName);

    Backend::IntegrationsAccountState state_ = Backend::IntegrationsAccountState::FetchingInfo;
    DAMIntegrationType type_;
};

} // namespace Halvoren
