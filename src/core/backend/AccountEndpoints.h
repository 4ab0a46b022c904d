#pragma once

#include <string>
#include <vector>

#include <QFuture>

#include "backend/Auth0CredentialsEntity.h"
#include "backend/BackendRequests.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/RoomEntities.h"

namespace Halvoren::Backend {

// Sign-in and room MFA, the signed-in account, and the service's alerts.
class AccountEndpoints : protected virtual BackendRequests {
public:
    // Sign-in and room MFA.
    QFuture<bool> IsLegacySSOAccount(const std::string& email) const;
    QFuture<std::string> GuestLogin(const std::string& email, const std::string& displayName) const;
    QFuture<SSOAuthEntity> LegacySSOAuthorizationRequest(const std::string& email, const std::string& secret) const;
    QFuture<std::string> LegacySSOLogin(const std::string& transactionId, const std::string& secretText) const;
    QFuture<VerifiedRoomMFAEntity> VerifyRoomMFA(const std::string& roomId, const std::string& code);
    QFuture<Auth0CredentialsEntity> StepUpAuthForRoomMFA(const std::string& roomId, const std::string& code,
                                                         const std::string& mfaToken);

    // The signed-in account and the service's alerts.
    QFuture<AccountInfoEntity> GetAccountInfo();
    QFuture<std::vector<CreditEntity>> GetUnusedCredits();
    QFuture<void> EditAccountName(const std::string& name);
    QFuture<void> DeleteAccount();
    QFuture<void> LogOut();
    QFuture<void> RequestPasswordReset();
    QFuture<void> RequestMFAActivation();
    QFuture<void> RequestMFADeactivation();
    QFuture<std::vector<AlertEntity>> GetActiveAlerts();
    QFuture<void> DismissAlert(const std::string& alertId);

protected:
    AccountEndpoints() = default;
    ~AccountEndpoints() = default;
};

} // namespace Halvoren::Backend
