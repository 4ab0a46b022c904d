#pragma once

#include <optional>
#include <string>

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QObject>

#include "backend/Auth0CredentialsEntity.h"
#include "backend/AuthToken.h"
#include "backend/Deployment.h"

namespace Halvoren::Backend {

// Secure-store item of the access token.
inline const std::string kAccessTokenSecretName = std::string(kBundleIdentifier) + ".access_token";

// The one holder of the signed-in user's tokens; announces every change of the access token.
// No lock: its callers (native callbacks, backend continuations) all run on the main thread.
// AccessTokenChanged is emitted on the thread that changed the token.
class AuthenticationProvider : public QObject {
    Q_OBJECT
public:
    AuthenticationProvider();
    ~AuthenticationProvider() override;

    QFuture<void> LoadAuthTokens();
    void SetAuthTokens(const std::optional<Auth0CredentialsEntity>& credentials, bool store);
    void ClearAuthTokens();
    void ClearStoredAuthTokens();

    std::optional<AuthToken> GetAccessToken() const { return accessToken_; }
    std::optional<std::string> GetRefreshToken() const { return refreshToken_; }
    bool IsLoggedIn() const { return accessToken_.has_value(); }
    std::optional<QJsonObject> GetAccessTokenPayload() const;

    void Reset();

    static std::string GetLastLoggedEmail();
    static void SetEmail(const std::string& email);
    static void SetDisplayName(const std::string& displayName);
    static std::string GetDisplayName();

Q_SIGNALS:
    void AccessTokenChanged(const std::optional<Halvoren::Backend::AuthToken>& token);

private:
    void LoadLegacyAuthTokens();
    void HandleAccessTokenChange();
    // Erases the secure-store items that hold tokens and the settings that name them.
    void EraseStoredAuthTokens();

    std::string idToken_;
    std::optional<AuthToken> accessToken_;
    std::string refreshToken_;
    QDateTime accessTokenExpiration_;
};

} // namespace Halvoren::Backend
