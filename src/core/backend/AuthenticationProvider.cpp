/*
 * Keeps the session's tokens in memory and the access token, on request, in the secure store. The
 * secrets lie in the keychain while the settings hold the names to find them by, so a load reads
 * the name first and then the secret. Loading asks the Auth0 service first and falls back to this
 * store. The fallback and Reset both go through SetAuthTokens, which replaces all four fields
 * before it announces the change.
 */
#include "backend/AuthenticationProvider.h"

#include <QJsonDocument>

#include "backend/Auth0Service.h"
#include "config/Configuration.h"
#include "platform/Keychain.h"

namespace Halvoren::Backend {

namespace {

constexpr char kAccessTokenKey[] = "AccessToken";
constexpr char kAccessTokenExpirationKey[] = "AccessTokenExpiration";
constexpr char kRefreshTokenKey[] = "RefreshToken";
constexpr char kIDTokenKey[] = "IDToken";
constexpr char kEmailKey[] = "email";
constexpr char kLastLoggedEmailKey[] = "lastLoggedEmail";
constexpr char kDisplayNameKey[] = "displayName";

// The text of the item named by the setting, empty when there is none.
std::string RetrieveNamedSecret(const char* key)
{
    const std::string name = Configuration::GetPropertyString(key, {});
    std::string secret;
    if (!name.empty())
        Keychain::RetrieveSecret(name, secret);
    return secret;
}

} // namespace

AuthenticationProvider::AuthenticationProvider()
{
    // Lets the optional token travel as a signal argument through queued connections, which copy
    // it by its registered type.
    qRegisterMetaType<std::optional<AuthToken>>();
}

AuthenticationProvider::~AuthenticationProvider() = default;

QFuture<void> AuthenticationProvider::LoadAuthTokens()
{
    // The continuation takes the future, not the bool, so it also runs after a failed or canceled
    // load. Such a load ends without a result, and the resultCount() test turns that into "not
    // found".
    return Auth0Service::Instance()->LoadCredentials().then(
        QtFuture::Launch::Sync, [this](QFuture<bool> loaded) {
            bool found = false;
            try {
                found = loaded.resultCount() > 0 && loaded.result();
            } catch (...) {
                // No credentials with the native side: fall back to our own store.
            }
            if (!found)
                LoadLegacyAuthTokens();
        });
}

void AuthenticationProvider::LoadLegacyAuthTokens()
{
    const std::string accessTokenName = Configuration::GetPropertyString(kAccessTokenKey, {});
    if (accessTokenName.empty()) {
        // Still announces the change, so listeners learn that the load ended signed out.
        SetAuthTokens(std::nullopt, false);
        return;
    }
    Auth0CredentialsEntity credentials;
    // An item that cannot be read restores nothing rather than a session without a token.
    if (!Keychain::RetrieveSecret(accessTokenName, credentials.accessToken)) {
        // With store false the item and its setting stay, and a later load can try them again.
        SetAuthTokens(std::nullopt, false);
        return;
    }
    // Seconds since the epoch in UTC: 3600 is one hour past it. Zero stands for a missing setting
    // and leaves expiresIn at its default.
    const int expiration = Configuration::GetPropertyInt(kAccessTokenExpirationKey, 0);
    if (expiration != 0)
        credentials.expiresIn = QDateTime::fromSecsSinceEpoch(expiration, Qt::UTC);
    credentials.refreshToken = RetrieveNamedSecret(kRefreshTokenKey);
    // A missing ID token comes back empty, which makes SetAuthTokens choose the cookie form.
    credentials.idToken = RetrieveNamedSecret(kIDTokenKey);
    SetAuthTokens(credentials, false);
}

void AuthenticationProvider::SetAuthTokens(const std::optional<Auth0CredentialsEntity>& credentials, bool store)
{
    if (credentials) {
        idToken_ = credentials->idToken;
        // The ID token decides how the access token travels, so idToken_ must be set first. Access
        // token "abc" without an ID token goes out as the cookie __Host-jwt=abc, with one as
        // "Bearer abc".
        accessToken_ = AuthToken{idToken_.empty() ? AuthTokenType::Cookie : AuthTokenType::Bearer,
                                credentials->accessToken};
        accessTokenExpiration_ = credentials->expiresIn;
        refreshToken_ = credentials->refreshToken.value_or(std::string());
    } else {
        idToken_.clear();
        accessToken_.reset();
        accessTokenExpiration_ = QDateTime();
        refreshToken_.clear();
    }

    if (store) {
        std::string reference;
        // The setting receives the reference StoreSecret filled in, not the token. If storing
        // fails the setting is removed, so the next fallback load finds no session instead of an
        // older reference.
        if (accessToken_ && Keychain::StoreSecret(accessToken_->token, kAccessTokenSecretName, reference)) {
            Configuration::SetPropertyString(kAccessTokenKey, reference);
        } else {
            Configuration::RemoveProperty(kAccessTokenKey);
            // Signing out with storing must not leave the old token behind in the store.
            if (!accessToken_)
                Keychain::EraseSecret(kAccessTokenSecretName, {});
        }
    }
    // Comes last because directly connected listeners run inside this call and may ask the
    // provider for its new state.
    HandleAccessTokenChange();
}

void AuthenticationProvider::HandleAccessTokenChange()
{
    Q_EMIT AccessTokenChanged(accessToken_);
}

// Empties the memory only: no signal is emitted and the store is untouched. Use Reset where
// listeners must hear of it.
void AuthenticationProvider::ClearAuthTokens()
{
    idToken_.clear();
    accessToken_.reset();
    accessTokenExpiration_ = QDateTime();
    refreshToken_.clear();
}

void AuthenticationProvider::ClearStoredAuthTokens()
{
    ClearAuthTokens();
    EraseStoredAuthTokens();
}

void AuthenticationProvider::EraseStoredAuthTokens()
{
    // A signed-out user's tokens must not stay readable in the store.
    for (const char* key : {kIDTokenKey, kAccessTokenKey, kRefreshTokenKey}) {
        // The secrets go before the settings, since the settings removed further down hold the
        // names needed to find them.
        const std::string name = Configuration::GetPropertyString(key, {});
        if (!name.empty())
            Keychain::EraseSecret(name, {});
    }
    // The access token's own item is erased by its fixed name too, in case no setting refers to
    // it.
    Keychain::EraseSecret(kAccessTokenSecretName, {});
    for (const char* key : {kIDTokenKey, kAccessTokenKey, kAccessTokenExpirationKey, kRefreshTokenKey})
        Configuration::RemoveProperty(key);
}

// Reads the second non-empty part of a dot-separated token: "aaa.bbb.ccc" gives "bbb". A token
// with fewer than two parts, or whose part is not a JSON object, gives nullopt.
std::optional<QJsonObject> AuthenticationProvider::GetAccessTokenPayload() const
{
    if (!accessToken_)
        return std::nullopt;
    const QList<QByteArray> parts = QByteArray::fromStdString(accessToken_->token).split('.');
    QList<QByteArray> nonEmpty;
    for (const auto& part : parts) {
        if (!part.isEmpty())
            nonEmpty.append(part);
    }
    if (nonEmpty.size() < 2)
        return std::nullopt;
    const QByteArray payload = QByteArray::fromBase64(nonEmpty[1], QByteArray::Base64UrlEncoding);
    if (payload.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void AuthenticationProvider::Reset()
{
    // Store is false because EraseStoredAuthTokens below covers more: the ID and refresh tokens
    // and the expiration as well.
    SetAuthTokens(std::nullopt, false);
    // Expiry and sign-out end the session for good: nothing is left to restore at the next start.
    EraseStoredAuthTokens();
    Configuration::SetPropertyString(kEmailKey, "");
}

std::string AuthenticationProvider::GetLastLoggedEmail()
{
    return Configuration::GetPropertyString(kLastLoggedEmailKey, {});
}

void AuthenticationProvider::SetEmail(const std::string& email)
{
    // Reset empties the first of these on sign-out; the second survives it for GetLastLoggedEmail.
    Configuration::SetPropertyString(kEmailKey, email);
    Configuration::SetPropertyString(kLastLoggedEmailKey, email);
}

void AuthenticationProvider::SetDisplayName(const std::string& displayName)
{
    Configuration::SetPropertyString(kDisplayNameKey, displayName);
}

std::string AuthenticationProvider::GetDisplayName()
{
    return Configuration::GetPropertyString(kDisplayNameKey, {});
}

} // namespace Halvoren::Backend
