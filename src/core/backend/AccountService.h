#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QException>
#include <QFuture>
#include <QObject>

#include "backend/model/AccountEntities.h"

template <typename T> class QPromise;

namespace Halvoren::Backend {

class Exception;

// What the browser session of a legacy single sign-on opens.
struct SSOAuthSessionParameters {
    std::string providerId;
    std::string authUrl;
    std::string transactionId;
};

// An account failure with a fixed message for the user.
class AccountServiceException : public QException {
public:
    explicit AccountServiceException(int kind) : kind_(kind) {}

    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    AccountServiceException* clone() const override { return new AccountServiceException(*this); }

    int GetKind() const { return kind_; }

    static constexpr int kInvalidMFAToken = 0;
    static constexpr int kWrongCredentials = 1;
    static constexpr int kNameTooLong = 2;

private:
    int kind_;
};

// Maps a backend failure of the guest sign-in or the renaming onto the user's messages; the result
// has always failed.
QFuture<AccountInfoEntity> OnAccountError(const Exception& error);

// The process-wide holder of the signed-in account: signs in (identity provider, guest, legacy single
// sign-on), loads, renames and deletes the account, signs out and verifies a room's second factor.
// Calls come from the GUI thread; the flows' continuations run on the thread that completes each
// request (as a rule the HTTP client's), where AccountInfoChanged is emitted. accountMutex guards
// accountInfo (written there, read on the GUI thread); ssoMutex guards pendingSSOPromise.
class AccountService : public QObject {
    Q_OBJECT
public:
    AccountService();
    ~AccountService() override;

    // The process's instance, released with the application object (ServiceInstance.h).
    static std::shared_ptr<AccountService> Instance();

    QFuture<AccountInfoEntity> LoadAccountInfo();
    std::optional<AccountInfoEntity> GetAccountInfo() const;
    std::string GetLastLoggedEmail() const;
    std::string GetDisplayName() const;
    void UpdateAccountInfo(std::optional<AccountInfoEntity> info);

    QFuture<AccountInfoEntity> GuestLogin(const std::string& email, const std::string& displayName);
    QFuture<AccountInfoEntity> LogInOrSignUp(const std::optional<std::string>& email);

    using OpenSession = std::function<void(const SSOAuthSessionParameters&)>;
    QFuture<AccountInfoEntity> LegacySSOLogin(const std::string& email, const OpenSession& openSession);
    QFuture<std::string> LegacySSOAuthenticationSession(const SSOAuthEntity& answer, const OpenSession& openSession);
    void LegacySSOLoginComplete(const std::string& token);
    void LegacySSOLoginCanceled();
    void LegacySSOLoginFailed();

    QFuture<AccountInfoEntity> SetDisplayName(const std::string& name);
    QFuture<void> Delete();
    QFuture<void> LogOut();
    // The local half of a sign-out, which runs whatever becomes of the service's sign-out request.
    static QFuture<void> FinishLogOut(QFuture<void> serviceSignOut);
    QFuture<void> CheckMFAState();

    QFuture<bool> VerifyRoomMFA(const std::string& roomId, const std::string& code);

    // The verifier of a legacy single sign-on and its challenge: the SHA-256 digest of the verifier in
    // standard Base64, padding kept (44 characters, not the base64url of RFC 7636), which is the form
    // the service's device login compares.
    static std::string MakeCodeVerifier();
    static std::string MakeCodeChallenge(const std::string& verifier);

Q_SIGNALS:
    void AccountInfoChanged(std::optional<AccountInfoEntity> info);

private:
    // True when room MFA goes through the service's own verification rather than a step-up.
    bool UsesServiceMFAVerification() const;

    std::mutex ssoMutex_;
    std::unique_ptr<QPromise<std::string>> pendingSSOPromise_;
    mutable std::mutex accountMutex_;
    std::optional<AccountInfoEntity> accountInfo_;
};

} // namespace Halvoren::Backend

Q_DECLARE_METATYPE(std::optional<Halvoren::Backend::AccountInfoEntity>)
