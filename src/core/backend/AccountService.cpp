#include "backend/AccountService.h"

#include <stdexcept>

#include <QCryptographicHash>
#include <QJsonObject>
#include <QPromise>
#include <QRandomGenerator>

#include "backend/Auth0Service.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/Exception.h"
#include "backend/FailureHandlers.h"
#include "backend/ServiceInstance.h"

namespace Halvoren::Backend {

namespace {

using Endpoints::kSync;

// The unreserved characters of RFC 7636, the verifier's alphabet.
constexpr std::string_view kVerifierAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._~";
constexpr int kVerifierLength = 43;

// Credentials made from a session token of the service itself: without an ID token the provider
// sends it as the session cookie.
Auth0CredentialsEntity SessionCredentials(const std::string& sessionToken)
{
    Auth0CredentialsEntity credentials;
    credentials.accessToken = sessionToken;
    return credentials;
}

} // namespace

const char* AccountServiceException::what() const noexcept
{
    switch (static_cast<unsigned>(kind_)) {
    case kInvalidMFAToken:
        return "Invalid MFA token.";
    case kWrongCredentials:
        return "Wrong email or password. Please try again.";
    case kNameTooLong:
        return "Please use a shorter name (80 characters max)";
    default:
        return "Unkown error.";
    }
}

QFuture<AccountInfoEntity> OnAccountError(const Exception& error)
{
    const std::string description = error.GetDescription();
    const int status = error.GetHttpStatusCode();
    if (description.find("07141") != std::string::npos) {
        return QtFuture::makeExceptionalFuture<AccountInfoEntity>(
            AccountServiceException(AccountServiceException::kInvalidMFAToken));
    }
    if (status == 401) {
        return QtFuture::makeExceptionalFuture<AccountInfoEntity>(
            AccountServiceException(AccountServiceException::kWrongCredentials));
    }
    if (status != 500) {
        return QtFuture::makeExceptionalFuture<AccountInfoEntity>(error);
    }
    if (description.starts_with("CheckViolationError")) {
        return QtFuture::makeExceptionalFuture<AccountInfoEntity>(
            AccountServiceException(AccountServiceException::kNameTooLong));
    }
    return QtFuture::makeExceptionalFuture<AccountInfoEntity>(
        Exception("Request failed with status code " + std::to_string(status), ""));
}

AccountService::AccountService()
{
    qRegisterMetaType<std::optional<AccountInfoEntity>>("std::optional<Halvoren::Backend::AccountInfoEntity>");
}

AccountService::~AccountService() = default;

std::shared_ptr<AccountService> AccountService::Instance()
{
    return ServiceInstance<AccountService>();
}

QFuture<AccountInfoEntity> AccountService::LoadAccountInfo()
{
    auto provider = BackendAPIService::Instance()->GetAuthProvider();
    auto self = Instance();
    return provider->LoadAuthTokens()
        .then(kSync,
              [provider]() {
                  if (!provider->IsLoggedIn()) {
                      throw Exception("No account available", "");
                  }
                  return BackendAPIService::Instance()->GetAccountInfo();
              })
        .unwrap()
        .then(kSync, [self, provider](AccountInfoEntity account) {
            // A subject outside the identity service's own user store signed in through single sign-on.
            if (!account.didUserLogInWithSSO) {
                if (const auto payload = provider->GetAccessTokenPayload()) {
                    const std::string subject = payload->value(QLatin1String("sub")).toString().toStdString();
                    account.didUserLogInWithSSO = !subject.empty() && !subject.starts_with("auth0|");
                }
            }
            self->UpdateAccountInfo(account);
            return account;
        });
}

std::optional<AccountInfoEntity> AccountService::GetAccountInfo() const
{
    std::lock_guard lock(accountMutex_);
    return accountInfo_;
}

std::string AccountService::GetLastLoggedEmail() const
{
    return AuthenticationProvider::GetLastLoggedEmail();
}

std::string AccountService::GetDisplayName() const
{
    return AuthenticationProvider::GetDisplayName();
}

void AccountService::UpdateAccountInfo(std::optional<AccountInfoEntity> info)
{
    {
        std::lock_guard lock(accountMutex_);
        accountInfo_ = info;
    }
    if (info) {
        AuthenticationProvider::SetEmail(info->email);
        AuthenticationProvider::SetDisplayName(info->displayName);
    }
    Q_EMIT AccountInfoChanged(info);
}

QFuture<AccountInfoEntity> AccountService::GuestLogin(const std::string& email, const std::string& displayName)
{
    auto backend = BackendAPIService::Instance();
    auto self = Instance();
    // Only a guest of the saved connection is remembered for later runs.
    const bool persist = !backend->IsTemporaryConnectionInfo();
    auto account = backend->GuestLogin(email, displayName).then(kSync, [backend, persist](const std::string& sessionToken) {
        // The guest's token is adopted even if the account cannot be read now: the next load of the
        // account (at the next start, with persist) signs the guest in with it.
        backend->GetAuthProvider()->SetAuthTokens(SessionCredentials(sessionToken), persist);
        return backend->GetAccountInfo();
    });
    return OnFailure<Exception>(std::move(account), OnAccountError).unwrap().then(kSync, [self](const AccountInfoEntity& info) {
        self->UpdateAccountInfo(info);
        return info;
    });
}

QFuture<AccountInfoEntity> AccountService::LogInOrSignUp(const std::optional<std::string>& email)
{
    auto self = Instance();
    return Auth0Service::Instance()
        ->LogInOrSignUp(email)
        .then(kSync, [self]() { return self->LoadAccountInfo(); })
        .unwrap()
        .then(kSync, [self](const AccountInfoEntity& account) {
            self->UpdateAccountInfo(account);
            return account;
        });
}

std::string AccountService::MakeCodeVerifier()
{
    std::string verifier;
    verifier.reserve(kVerifierLength);
    for (int i = 0; i < kVerifierLength; ++i) {
        verifier.push_back(kVerifierAlphabet[QRandomGenerator::global()->generate() % kVerifierAlphabet.size()]);
    }
    return verifier;
}

std::string AccountService::MakeCodeChallenge(const std::string& verifier)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64()
        .toStdString();
}

QFuture<AccountInfoEntity> AccountService::LegacySSOLogin(const std::string& email, const OpenSession& openSession)
{
    auto backend = BackendAPIService::Instance();
    auto self = Instance();
    const bool persist = !backend->IsTemporaryConnectionInfo();
    const std::string verifier = MakeCodeVerifier();
    return backend->LegacySSOAuthorizationRequest(email, MakeCodeChallenge(verifier))
        .then(kSync,
              [self, backend, openSession, verifier](const SSOAuthEntity& answer) {
                  return self->LegacySSOAuthenticationSession(answer, openSession)
                      .then(kSync,
                            [backend, transactionId = answer.transactionId, verifier](const std::string&) {
                                return backend->LegacySSOLogin(transactionId, verifier);
                            })
                      .unwrap();
              })
        .unwrap()
        .then(kSync,
              [backend, persist](const std::string& sessionToken) {
                  backend->GetAuthProvider()->SetAuthTokens(SessionCredentials(sessionToken), persist);
                  return backend->GetAccountInfo();
              })
        .unwrap()
        .then(kSync, [self](const AccountInfoEntity& account) {
            self->UpdateAccountInfo(account);
            return account;
        });
}

QFuture<std::string> AccountService::LegacySSOAuthenticationSession(const SSOAuthEntity& answer,
                                                                   const OpenSession& openSession)
{
    std::lock_guard lock(ssoMutex_);
    auto previous = std::exchange(pendingSSOPromise_, std::make_unique<QPromise<std::string>>());
    QFuture<std::string> future = pendingSSOPromise_->future();
    // A newer session supersedes the waiting one, whose sign-in ends canceled.
    previous.reset();
    pendingSSOPromise_->start();
    openSession(SSOAuthSessionParameters{"company", answer.authUrl, answer.transactionId});
    return future;
}

void AccountService::LegacySSOLoginComplete(const std::string& token)
{
    std::lock_guard lock(ssoMutex_);
    if (!pendingSSOPromise_) {
        return;
    }
    pendingSSOPromise_->addResult(token);
    pendingSSOPromise_->finish();
    pendingSSOPromise_.reset();
}

void AccountService::LegacySSOLoginCanceled()
{
    std::lock_guard lock(ssoMutex_);
    if (!pendingSSOPromise_) {
        return;
    }
    pendingSSOPromise_->future().cancel();
    pendingSSOPromise_.reset();
}

void AccountService::LegacySSOLoginFailed()
{
    std::lock_guard lock(ssoMutex_);
    if (!pendingSSOPromise_) {
        return;
    }
    pendingSSOPromise_->setException(std::make_exception_ptr(std::runtime_error("Authentication failed.")));
    pendingSSOPromise_->finish();
    pendingSSOPromise_.reset();
}

QFuture<AccountInfoEntity> AccountService::SetDisplayName(const std::string& name)
{
    if (!GetAccountInfo()) {
        return QtFuture::makeExceptionalFuture<AccountInfoEntity>(Exception("No account available.", ""));
    }
    auto self = Instance();
    auto renamed = BackendAPIService::Instance()->EditAccountName(name).then(kSync, [self, name]() {
        std::optional<AccountInfoEntity> account = self->GetAccountInfo();
        if (account) {
            account->displayName = name;
        }
        self->UpdateAccountInfo(account);
        // A sign-out that came first leaves no account to rename.
        return QtFuture::makeReadyFuture(account.value());
    });
    return OnFailure<Exception>(std::move(renamed), OnAccountError).unwrap();
}

QFuture<void> AccountService::Delete()
{
    auto self = Instance();
    auto backend = BackendAPIService::Instance();
    return backend->DeleteAccount().then(kSync, [self, backend]() {
        // A deleted account must leave no credentials behind, as a sign-out does.
        Auth0Service::Instance()->LogOut();
        self->UpdateAccountInfo(std::nullopt);
        backend->GetAuthProvider()->Reset();
    });
}

QFuture<void> AccountService::LogOut()
{
    Auth0Service::Instance()->LogOut();
    return FinishLogOut(BackendAPIService::Instance()->LogOut());
}

QFuture<void> AccountService::FinishLogOut(QFuture<void> serviceSignOut)
{
    auto self = Instance();
    auto backend = BackendAPIService::Instance();
    const auto signOutLocally = [self, backend]() {
        self->UpdateAccountInfo(std::nullopt);
        backend->GetAuthProvider()->Reset();
    };
    // The sign-out completes locally whatever becomes of the service's request: done, failed or
    // canceled (which must not leave the session half signed out either).
    return serviceSignOut
        .then(kSync,
              [signOutLocally](QFuture<void> request) {
                  try {
                      request.waitForFinished();
                      signOutLocally();
                      return;
                  } catch (...) {
                  }
                  signOutLocally();
              })
        .onCanceled(signOutLocally)
        .then(kSync, [backend]() { backend->ReloadConnectionConfig(); });
}

bool AccountService::UsesServiceMFAVerification() const
{
    const auto account = GetAccountInfo();
    return account && !account->isUserAuthVerified;
}

QFuture<void> AccountService::CheckMFAState()
{
    if (UsesServiceMFAVerification()) {
        return QtFuture::makeReadyFuture();
    }
    return Auth0Service::Instance()->RenewCredentials(true);
}

QFuture<bool> AccountService::VerifyRoomMFA(const std::string& roomId, const std::string& code)
{
    auto backend = BackendAPIService::Instance();
    auto auth0 = Auth0Service::Instance();
    if (UsesServiceMFAVerification()) {
        return backend->VerifyRoomMFA(roomId, code).then(kSync, [](const VerifiedRoomMFAEntity& verdict) {
            return verdict.isVerified;
        });
    }
    const std::optional<std::string> mfaToken = auth0->mfaToken;
    if (!mfaToken) {
        return QtFuture::makeExceptionalFuture<bool>(Exception("MFA token unavailable.", ""));
    }
    auto stepUp = backend->StepUpAuthForRoomMFA(roomId, code, *mfaToken)
                      .then(kSync, [auth0](const Auth0CredentialsEntity& credentials) {
                          auth0->StoreCredentials(credentials);
                          return true;
                      });
    // Every failure of the step-up, a wrong code included, reads as "not verified".
    return OnAnyFailure(std::move(stepUp), []() { return false; });
}

} // namespace Halvoren::Backend
