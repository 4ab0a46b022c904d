#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>

#include "backend/Auth0CredentialsEntity.h"
#include "backend/transport/Exception.h"

template <typename T> class QPromise;
class QUrl;

namespace Halvoren::Backend {

class Auth0Delegate;
class AuthWebDelegate;

// The identity service could not be reached, or failed on its side: nothing was said about the
// credentials, which stay as they are.
class IdentityServiceUnavailableException : public HTTP::Exception {
public:
    explicit IdentityServiceUnavailableException(const std::string& reason)
        : HTTP::Exception(0, QNetworkReply::NoError, "unavailable", reason)
    {
    }
    void raise() const override { throw *this; }
    IdentityServiceUnavailableException* clone() const override { return new IdentityServiceUnavailableException(*this); }
};

// The identity-service sign-in client: picks the identity-service environment for the backend
// host and turns the native delegate's asynchronous answers into futures, with at most one
// identity request in flight, shared by its callers. Requests may come from any thread; callbacks,
// SetUp and the reads of domain, clientID and mfaToken happen on the main thread. The recursive
// lock guards the pending request; callbacks complete it and run its continuations under it.
class Auth0Service : public QObject {
public:
    Auth0Service();
    ~Auth0Service() override;

    // The process's instance, released with the application object (ServiceInstance.h).
    static std::shared_ptr<Auth0Service> Instance();

    // Environment.
    void SetUp(const std::string& host);
    QString GetRedirectURI() const;
    static std::string ParseAuthorizationCode(const QUrl& url);

    void SetDelegate(std::shared_ptr<Auth0Delegate> delegate);
    void SetWebDelegate(AuthWebDelegate* webDelegate);

    // Requests.
    QFuture<void> LogInOrSignUp(const std::optional<std::string>& loginHint);
    QFuture<void> RenewCredentials(bool roomMFA);
    QFuture<bool> VerifyMFA(const std::string& otp);
    QFuture<bool> LoadCredentials();
    void StoreCredentials(const Auth0CredentialsEntity& credentials) const;
    void ClearCredentials() const;
    void LogOut();

    // Answers of the native side.
    void CredentialsReceived(const Auth0CredentialsEntity& credentials);
    void AuthCanceled();
    // The identity service refused: the credentials are no longer good.
    void AuthFailed(const std::string& reason);
    // The identity service did not answer, or failed on its side: the credentials may still be good.
    void AuthUnavailable(const std::string& reason);
    void CredentialsLoadFailed();
    void MFARequested(const std::string& mfaToken);
    void MFAFailed(const std::string& error);
    void AuthorizationCodeReceived(const std::string& code);

    static inline const std::string kAPIAudience = "halvoren-apis";
    static inline const std::string kCommonScope = "openid profile email offline_access";
    static inline const std::string kRoomMFAScopeSuffix = " mfa_room";

    std::string domain;
    std::string clientID;
    std::optional<std::string> mfaToken;

private:
    using Waiter = QPromise<Auth0CredentialsEntity>;
    // The one identity request in flight. A future takes a single continuation, so every caller
    // that starts or joins the request waits on a promise of its own; all get the same outcome.
    struct Request {
        std::vector<std::unique_ptr<Waiter>> waiters;
    };

    // Starts a request (calling the delegate through start) unless one is pending, which the
    // caller then joins. Called with the lock held.
    QFuture<Auth0CredentialsEntity> StartOrJoin(const std::function<void(Auth0Delegate&)>& start);
    void Complete(const std::function<void(Waiter&)>& outcome);

    std::shared_ptr<Auth0Delegate> delegate_;
    AuthWebDelegate* webDelegate_ = nullptr;
    std::recursive_mutex lock_;
    std::unique_ptr<Request> pending_;
};

} // namespace Halvoren::Backend
