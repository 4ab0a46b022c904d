#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backend/DAMIntegrationType.h"

class QJsonObject;

namespace Halvoren::HTTP {
struct Response;
}

namespace Halvoren::Backend {

// The integration named exactly "box" or "frameio", as the integration addresses spell them.
std::optional<DAMIntegrationType> GetIntegrationsApiType(const std::string& name);

// An asset-library integration the account has connected.
struct IntegrationTypeEntity {
    std::string user;
    DAMIntegrationType type = DAMIntegrationType::Box;

    static std::optional<IntegrationTypeEntity> Create(const QJsonObject& object);

    bool operator==(const IntegrationTypeEntity&) const = default;
};

// The signed-in account.
struct AccountInfoEntity {
    std::string id;
    std::string email;
    std::string displayName;
    std::string deviceId;
    bool isUserAuthVerified = false; // room MFA goes through the service's own verification when false
    bool isUserGuest = false;
    bool didUserLogInWithSSO = false;
    std::vector<IntegrationTypeEntity> integrations;

    static std::optional<AccountInfoEntity> Create(const QJsonObject& object);

    bool operator==(const AccountInfoEntity&) const = default;
};

// A service alert; its times stay the text the service sent.
struct AlertEntity {
    std::string id;
    std::string message;
    std::string beginsAt;
    std::string expiresAt;

    static std::optional<AlertEntity> Create(const QJsonObject& object);

    bool operator==(const AlertEntity&) const = default;
};

// An unused room credit of the account.
struct CreditEntity {
    std::string id;
    std::string customerId;
    std::string companyName;

    static std::optional<CreditEntity> Create(const QJsonObject& object);

    bool operator==(const CreditEntity&) const = default;
};

// The answer of the legacy single-sign-on authorisation request: a redirect to the browser session.
struct SSOAuthEntity {
    std::string authUrl;
    std::string transactionId;

    // Nothing unless the reply is a 302 whose location carries a "state" with a "transactionId".
    static std::optional<SSOAuthEntity> Parse(const HTTP::Response& response);

    bool operator==(const SSOAuthEntity&) const = default;
};

// The session token of the legacy device login.
struct SSOLoginEntity {
    std::string token;

    static SSOLoginEntity Parse(const HTTP::Response& response);
};

// Whether an e-mail address belongs to a legacy single-sign-on account; read from the whole reply.
struct SSOLegacyCheckEntity {
    bool isLegacySSOAccount = false;

    static std::optional<SSOLegacyCheckEntity> Create(const QJsonObject& reply);
};

// The guest login answers with its session token in the "__Host-jwt" cookie.
struct LoginEntity {
    static std::string Parse(const HTTP::Response& response);
};

} // namespace Halvoren::Backend
