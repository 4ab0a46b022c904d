/*
 * Turns account and login replies into entities. The Create methods take one JSON object and give
 * nothing when it is empty or, for some entities, when a required field is missing. The Parse
 * methods take a whole HTTP response: the credentials and the two logins throw on failure, while
 * the single-sign-on redirect gives nothing instead. Bodies are read through ParseEnvelope,
 * whereas the redirect and the guest login's token come from headers, whose names are matched in
 * any letter case.
 */
#include "backend/model/AccountEntities.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include "backend/Auth0CredentialsEntity.h"
#include "backend/ErrorEntity.h"
#include "backend/Exception.h"
#include "backend/ResponseParser.h"
#include "backend/model/EntityReading.h"
#include "backend/model/GraphQLErrorEntity.h"
#include "backend/transport/HttpHelpers.h"
#include "backend/transport/Response.h"

namespace Halvoren::Backend {

namespace {

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<DAMIntegrationType> GetIntegrationsApiType(const std::string& name)
{
    if (name == "box") {
        return DAMIntegrationType::Box;
    }
    if (name == "frameio") {
        return DAMIntegrationType::FrameIO;
    }
    return std::nullopt;
}

std::optional<IntegrationTypeEntity> IntegrationTypeEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    IntegrationTypeEntity integration;
    integration.user = Json::String(object, "user");
    if (integration.user.empty()) {
        return std::nullopt;
    }
    // Lower-cased first because the lookup is exact: "FrameIO" is found as "frameio". An unknown
    // type drops the whole integration, so it can't pass as the default Box.
    const auto type = GetIntegrationsApiType(Json::QtString(object, "type").toLower().toStdString());
    if (!type) {
        return std::nullopt;
    }
    integration.type = *type;
    return integration;
}

std::optional<AccountInfoEntity> AccountInfoEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // No single field is required here, so callers may get an account whose id or e-mail is empty.
    AccountInfoEntity account;
    account.id = Json::String(object, "id");
    account.email = Json::String(object, "email");
    account.displayName = Json::String(object, "displayName");
    account.deviceId = Json::String(object, "deviceId");
    account.isUserAuthVerified = Json::Bool(object, "isUserAuthVerified");
    account.isUserGuest = Json::Bool(object, "isUserGuest");
    account.didUserLogInWithSSO = Json::Bool(object, "didUserLogInWithSSO");
    account.integrations = Json::List<IntegrationTypeEntity>(Json::Value(object, "integrations"));
    return account;
}

std::optional<AlertEntity> AlertEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // The members are filled by position, so this order must follow the declaration order in the
    // header.
    return AlertEntity{Json::String(object, "id"), Json::String(object, "message"), Json::String(object, "begins_at"),
                       Json::String(object, "expires_at")};
}

std::optional<CreditEntity> CreditEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // The company name sits one level down, inside the "customer" object.
    return CreditEntity{Json::String(object, "id"), Json::String(object, "customer_id"),
                        Json::String(Json::Object(object, "customer"), "company_name")};
}

std::optional<Auth0CredentialsEntity> Auth0CredentialsEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    Auth0CredentialsEntity credentials;
    credentials.idToken = Json::String(object, "id_token");
    if (credentials.idToken.empty()) {
        return std::nullopt;
    }
    credentials.accessToken = Json::String(object, "access_token");
    if (credentials.accessToken.empty()) {
        return std::nullopt;
    }
    // The reply gives a lifetime in seconds, but the member holds a point in time: 3600 read at
    // 10:00 becomes 11:00. It is counted from the moment of parsing, so the reply should be parsed
    // as soon as it arrives.
    credentials.expiresIn = QDateTime::currentDateTime().addSecs(Json::Int32(object, "expires_in"));
    // Unlike the two tokens above, a refresh token may be absent without the credentials being
    // rejected.
    credentials.refreshToken = Json::OptionalString(object, "refresh_token");
    return credentials;
}

// The "error" text decides before the status does: a 403 counts as unauthorized by its status only
// when the body names no error. A reply that fits none of the known cases ends as unknown content.
Auth0CredentialsEntity Auth0CredentialsEntity::Parse(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (root.isEmpty()) {
        throw Exception::UnknownContentError(response);
    }
    const std::string error = Json::String(root, "error");
    if (error.empty()) {
        if (HTTP::ParseHttpStatusCode(response.status) == HTTP::Forbidden) {
            throw Exception::UnauthorizedError(response);
        }
        // Create gives nothing when either the id token or the access token is missing, which
        // falls to the unknown-content error below.
        if (auto credentials = Create(root)) {
            return std::move(*credentials);
        }
        throw Exception::UnknownContentError(response);
    }
    if (error == "access_denied") {
        throw Exception::UnauthorizedError(response);
    }
    if (error == MFARequiredException::kErrorCode) {
        // The exception hands this token to the code that continues the login, so an MFA demand
        // without one is treated as unknown content.
        const std::string mfaToken = Json::String(root, "mfa_token");
        if (mfaToken.empty()) {
            throw Exception::UnknownContentError(response);
        }
        throw MFARequiredException(response, mfaToken);
    }
    if (error == MFAInvalidOTPException::kErrorCode) {
        throw MFAInvalidOTPException(response);
    }
    throw Exception::UnknownContentError(response);
}

std::optional<SSOAuthEntity> SSOAuthEntity::Parse(const HTTP::Response& response)
{
    try {
        // Header names are case-insensitive: an HTTP/1.1 service sends "Location".
        const auto location = std::find_if(response.headers.begin(), response.headers.end(),
                                           [](const auto& header) { return EqualsIgnoringCase(header.first, "location"); });
        // The test against end() must come first, as the next one dereferences the iterator.
        if (location == response.headers.end() || location->second.empty() || response.status != 302) {
            return std::nullopt;
        }
        const QUrl url(QString::fromStdString(location->second), QUrl::TolerantMode);
        if (!url.isValid()) {
            return std::nullopt;
        }
        // Taken fully encoded so that the line below does all the decoding in one step:
        // "%7B%22transactionId%22%3A%22a1%22%7D" becomes {"transactionId":"a1"}, which the JSON
        // parser can read.
        const QString state = QUrlQuery(url).queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded);
        const QByteArray stateText = QByteArray::fromPercentEncoding(state.toUtf8());
        if (stateText.isEmpty()) {
            return std::nullopt;
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(stateText, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            return std::nullopt;
        }
        auto transactionId = Json::OptionalString(document.object(), "transactionId");
        if (!transactionId) {
            return std::nullopt;
        }
        // The address is passed on as the header's own text, not as QUrl would write it after its
        // tolerant parsing.
        return SSOAuthEntity{location->second, std::move(*transactionId)};
    } catch (const std::exception&) {
        // Standard exceptions end here as well, so the caller has a single kind of failure to
        // handle.
        return std::nullopt;
    }
}

SSOLoginEntity SSOLoginEntity::Parse(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    const std::string token = Json::String(root, "data");
    // A token counts only together with status 200; with another status the reply is read as an
    // error even if "data" is filled.
    if (response.status == HTTP::OK && !token.empty()) {
        return SSOLoginEntity{token};
    }
    // The device login sends its error object as the whole reply, not under "errors".
    if (const auto error = ErrorEntity::Create(root)) {
        throw Exception(response, *error);
    }
    throw Exception::UnknownContentError(response);
}

std::optional<SSOLegacyCheckEntity> SSOLegacyCheckEntity::Create(const QJsonObject& reply)
{
    if (reply.isEmpty()) {
        return std::nullopt;
    }
    return SSOLegacyCheckEntity{Json::Bool(reply, "data")};
}

std::string LoginEntity::Parse(const HTTP::Response& response)
{
    // Errors are looked for before cookies, so a reply that carries both still fails. The GraphQL
    // code and message are copied into an ErrorEntity, which lets callers handle this failure like
    // the service's other errors.
    if (const auto error = GraphQLErrorEntity::Create(ParseEnvelope(response))) {
        ErrorEntity entity;
        entity.code = error->errcode;
        entity.message = error->message;
        throw Exception(response, entity);
    }
    for (const auto& [name, value] : response.headers) {
        if (!EqualsIgnoringCase(name, "set-cookie")) {
            continue;
        }
        // Several cookies of one reply may come joined by line breaks: look at each.
        for (const QByteArray& line : QByteArray::fromStdString(value).split('\n')) {
            if (!line.contains("__Host-jwt")) {
                continue;
            }
            const qsizetype equals = line.indexOf('=');
            const qsizetype start = equals < 0 ? 0 : equals + 1;
            const qsizetype semicolon = line.indexOf(';', start);
            // In "__Host-jwt=abc; Path=/" the equals sign is at 10, the start at 11 and the
            // semicolon at 14, so three characters, "abc", are taken. Without a semicolon, the
            // length -1 takes the rest of the line.
            const QByteArray token = line.mid(start, semicolon < 0 ? -1 : semicolon - start);
            // A cookie with an empty value does not end the search; later lines and headers may
            // still hold the token.
            if (!token.isEmpty()) {
                return token.toStdString();
            }
        }
    }
    throw Exception::UnknownContentError(response);
}

} // namespace Halvoren::Backend
