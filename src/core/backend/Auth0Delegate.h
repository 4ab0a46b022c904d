#pragma once

#include <functional>
#include <optional>
#include <string>

class QUrl;

namespace Halvoren::Backend {

struct Auth0CredentialsEntity;

// The native side of sign-in: it runs the identity-service client and answers through
// Auth0Service's callbacks after the call has returned.
class Auth0Delegate {
public:
    virtual ~Auth0Delegate() = default;
    // An absent login hint asks for the sign-up screen.
    virtual void Auth0UniversalLogin(const std::string& audience, const std::string& scope,
                                     const std::optional<std::string>& loginHint) = 0;
    virtual void Auth0RenewCredentials(const std::string& refreshToken, const std::string& audience,
                                       const std::string& scope) = 0;
    virtual void Auth0VerifyMFA(const std::string& otp, const std::string& mfaToken) = 0;
    virtual void Auth0LoadCredentials() = 0;
    virtual void Auth0StoreCredentials(const Auth0CredentialsEntity& credentials) = 0;
    virtual void Auth0ClearCredentials() = 0;
};

// In-app web authentication, implemented by the sign-in view.
class AuthWebDelegate {
public:
    virtual ~AuthWebDelegate() = default;
    virtual bool IsWebViewAvailable() = 0;
    // Calls the handler with each URL the view reaches and ends when it returns true.
    virtual void StartWebAuthentication(const QUrl& url, std::function<bool(const QUrl&)> handler) = 0;
};

} // namespace Halvoren::Backend
