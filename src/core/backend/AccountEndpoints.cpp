// The sign-in, room-MFA, account and alert endpoints of the backend service.
#include <QJsonDocument>
#include <QJsonObject>

#include "backend/AccountEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/FailureHandlers.h"
#include "backend/ResponseParser.h"
#include "backend/model/AccountEntities.h"
#include "backend/model/RoomEntities.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

namespace {

using Endpoints::kSync;

// A JSON object of string members, serialised compactly.
QByteArray JsonBody(std::initializer_list<std::pair<const char*, std::string>> members)
{
    QJsonObject object;
    for (const auto& [key, value] : members) {
        object.insert(QLatin1String(key), QString::fromStdString(value));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What a request without payload sends: zero bytes.
QByteArray EmptyBody()
{
    return QJsonDocument().toJson(QJsonDocument::Compact);
}

// One path segment of the sign-in, room-MFA, account and alert paths. Unlike the room paths' rule
// (BackendRequests::EscapePathSegment), e-mail addresses and the sub-delimiters go out as they are:
// "noor+x@example.test" stays itself, while "/", "?", "#", "%" and spaces are still encoded.
std::string EscapeAccountPathSegment(const std::string& segment)
{
    return BackendRequests::EscapePathSegment(segment, "!$&'()*+,;=:@");
}

void ValidateReply(const HTTP::Response& response)
{
    Validate<ErrorEntity>(response);
}

} // namespace

QFuture<bool> AccountEndpoints::IsLegacySSOAccount(const std::string& email) const
{
    auto isLegacy =
        httpClient_->Post(GetAuthUrl("should-use-legacy-sso"), {}, JsonBody({{"email", email}}))
            .then(kSync, [](const HTTP::Response& response) { return ParseValue<SSOLegacyCheckEntity>(response); })
            .then(kSync, [](const SSOLegacyCheckEntity& check) { return check.isLegacySSOAccount; });
    // Any failure reads as "no"; a canceled request stays canceled.
    return OnAnyFailure(std::move(isLegacy), []() { return false; });
}

QFuture<std::string> AccountEndpoints::GuestLogin(const std::string& email, const std::string& displayName) const
{
    return httpClient_->Post(GetAuthUrl("accounts/guest"), {}, JsonBody({{"displayName", displayName}, {"email", email}}))
        .then(kSync, [](const HTTP::Response& response) { return LoginEntity::Parse(response); });
}

QFuture<SSOAuthEntity> AccountEndpoints::LegacySSOAuthorizationRequest(const std::string& email,
                                                                       const std::string& secret) const
{
    return httpClient_->Post(GetAdminApiAuthUrl("login/") + EscapeAccountPathSegment(email), {}, JsonBody({{"secret", secret}}))
        .then(kSync, [](const HTTP::Response& response) {
            auto answer = SSOAuthEntity::Parse(response);
            if (!answer) {
                throw Exception::UnknownContentError(response);
            }
            return std::move(*answer);
        });
}

QFuture<std::string> AccountEndpoints::LegacySSOLogin(const std::string& transactionId,
                                                      const std::string& secretText) const
{
    return httpClient_
        ->Post(GetAdminApiAuthUrl("login/device/" + EscapeAccountPathSegment(transactionId)), {},
               JsonBody({{"secretText", secretText}, {"trackingId", GetTrackingID()}}))
        .then(kSync, [](const HTTP::Response& response) { return SSOLoginEntity::Parse(response); })
        .then(kSync, [](const SSOLoginEntity& login) { return login.token; });
}

QFuture<VerifiedRoomMFAEntity> AccountEndpoints::VerifyRoomMFA(const std::string& roomId, const std::string& code)
{
    return httpClient_
        ->Post(GetAuthUrl("room/" + EscapeAccountPathSegment(roomId) + "/verifyMFA"), {},
               JsonBody({{"mfa_code", code}, {"tracking_id", GetTrackingID()}}))
        .then(kSync, [](const HTTP::Response& response) { return Parse<VerifiedRoomMFAEntity>(response); });
}

QFuture<Auth0CredentialsEntity> AccountEndpoints::StepUpAuthForRoomMFA(const std::string& roomId,
                                                                       const std::string& code,
                                                                       const std::string& mfaToken)
{
    return httpClient_
        ->Post(GetAuthUrl("room/" + EscapeAccountPathSegment(roomId) + "/mfaStepUp"), {},
               JsonBody({{"mfa_code", code}, {"mfa_token", mfaToken}}))
        .then(kSync, [](const HTTP::Response& response) { return Parse<Auth0CredentialsEntity>(response); });
}

QFuture<AccountInfoEntity> AccountEndpoints::GetAccountInfo()
{
    return httpClient_->Get(GetAuthUrl("accounts/me"), {}, {}).then(kSync, [](const HTTP::Response& response) {
        return Parse<AccountInfoEntity>(response);
    });
}

QFuture<std::vector<CreditEntity>> AccountEndpoints::GetUnusedCredits()
{
    return httpClient_->Get(GetAdminApiUrl("accounts/me/credits"), {}, {})
        .then(kSync, [](const HTTP::Response& response) { return ParseArray<CreditEntity>(response); });
}

QFuture<void> AccountEndpoints::EditAccountName(const std::string& name)
{
    return httpClient_->Patch(GetAuthUrl("accounts/me"), {}, JsonBody({{"displayName", name}})).then(kSync, ValidateReply);
}

QFuture<void> AccountEndpoints::DeleteAccount()
{
    return httpClient_->Delete(GetAuthUrl("accounts/me"), {}, {}, std::nullopt).then(kSync, ValidateReply);
}

QFuture<void> AccountEndpoints::LogOut()
{
    return httpClient_->Get(GetAdminApiAuthUrl("logout"), {}, {}).then(kSync, ValidateReply);
}

QFuture<void> AccountEndpoints::RequestPasswordReset()
{
    return httpClient_->Post(GetAuthUrl("accounts/request-password-reset"), {}, EmptyBody()).then(kSync, ValidateReply);
}

QFuture<void> AccountEndpoints::RequestMFAActivation()
{
    return httpClient_->Post(GetAuthUrl("mfa/request-activation"), {}, EmptyBody()).then(kSync, ValidateReply);
}

QFuture<void> AccountEndpoints::RequestMFADeactivation()
{
    return httpClient_->Post(GetAuthUrl("mfa/request-deactivation"), {}, EmptyBody()).then(kSync, ValidateReply);
}

QFuture<std::vector<AlertEntity>> AccountEndpoints::GetActiveAlerts()
{
    return httpClient_->Get(GetAdminApiUrl("alerts/actives"), {}, {})
        .then(kSync, [](const HTTP::Response& response) { return ParseArray<AlertEntity>(response); });
}

QFuture<void> AccountEndpoints::DismissAlert(const std::string& alertId)
{
    return httpClient_->Post(GetAdminApiUrl("alerts/" + EscapeAccountPathSegment(alertId) + "/dismiss"), {}, EmptyBody())
        .then(kSync, ValidateReply);
}

} // namespace Halvoren::Backend
