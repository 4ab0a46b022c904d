/*
 * Bridges calls that return futures and a native delegate that answers later through callbacks. A
 * request passes through StartOrJoin, which queues a promise for the caller and calls the delegate
 * only if nothing is in flight; the callback then goes through Complete, which gives every queued
 * promise the same outcome. Renewal and verification are linked by mfaToken: a renewal that meets
 * a second-factor demand leaves the token there, and VerifyMFA needs it. Tokens are kept on two
 * sides, with the delegate and with the authentication provider, and storing or clearing touches
 * both.
 */
#include "backend/Auth0Service.h"

#include <QPromise>
#include <QUrl>
#include <QUrlQuery>

#include "backend/Auth0Delegate.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Deployment.h"
#include "backend/Exception.h"
#include "backend/ServiceInstance.h"
#include "config/Configuration.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {

constexpr const char* kCategory = "Auth";

// Has no leading slash; GetRedirectURI adds it, and ParseAuthorizationCode searches for this same
// text, so the two must stay in step.
std::string CallbackPath()
{
    static const std::string path = QStringLiteral("ios/%1/callback").arg(kBundleIdentifier).toStdString();
    return path;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text. For "abc.xyz" and ".xyz" the comparison starts at 7 - 4 = 3.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::shared_ptr<AuthenticationProvider> Provider()
{
    return BackendAPIService::Instance()->GetAuthProvider();
}

} // namespace

Auth0Service::Auth0Service() = default;
Auth0Service::~Auth0Service() = default;

std::shared_ptr<Auth0Service> Auth0Service::Instance()
{
    return ServiceInstance<Auth0Service>();
}

// The first matching environment wins, so the order of the table matters. An entry with an empty
// suffix must equal the host exactly; the others match by ending. With no match, domain and
// clientID keep their earlier values.
void Auth0Service::SetUp(const std::string& host)
{
    for (const auto& environment : GetAuth0Environments()) {
        const bool matches = environment.hostSuffix.empty() ? host == environment.host
                                                            : EndsWith(host, environment.hostSuffix);
        if (!matches)
            continue;
        domain = environment.domain;
        clientID = Configuration::GetPropertyString(environment.clientIDConfigKey, environment.defaultClientID);
        return;
    }
    LOG(Logger::Error, kCategory, "No Auth0 client ID or domain for %s", host.c_str());
}

QString Auth0Service::GetRedirectURI() const
{
    return QString::fromStdString("https://" + domain + "/" + CallbackPath());
}

// Returns an empty string both for a URL that is not the callback and for a callback without a
// code.
std::string Auth0Service::ParseAuthorizationCode(const QUrl& url)
{
    if (!url.path(QUrl::FullyDecoded).contains(QString::fromStdString(CallbackPath())))
        return {};
    const QUrlQuery query(url);
    if (!query.hasQueryItem("code"))
        return {};
    LOG(Logger::Debug, kCategory, "Found authorization code in URL");
    return query.queryItemValue("code").toStdString();
}

void Auth0Service::SetDelegate(std::shared_ptr<Auth0Delegate> newDelegate)
{
    delegate_ = std::move(newDelegate);
}

// The pointer is not owned, unlike the shared delegate above.
void Auth0Service::SetWebDelegate(AuthWebDelegate* newWebDelegate)
{
    webDelegate_ = newWebDelegate;
}

QFuture<Auth0CredentialsEntity> Auth0Service::StartOrJoin(const std::function<void(Auth0Delegate&)>& start)
{
    // The caller's promise is queued before the delegate is called, so even the failure for a
    // missing delegate reaches it through Complete.
    auto waiter = std::make_unique<Waiter>();
    waiter->start();
    auto future = waiter->future();
    // A joining caller's start function is never run: the request in flight keeps its own
    // arguments, and the joiner gets that outcome.
    if (pending_) {
        pending_->waiters.push_back(std::move(waiter));
        return future;
    }
    pending_ = std::make_unique<Request>();
    pending_->waiters.push_back(std::move(waiter));
    if (delegate_) {
        start(*delegate_);
    } else {
        LOG(Logger::Error, kCategory, "No sign-in delegate installed");
        // Complete takes the lock the caller already holds, which works because it is recursive.
        // The future returned below has then already failed.
        Complete([](Waiter& w) { w.setException(Exception("Authentication failed.", {})); });
    }
    return future;
}

QFuture<void> Auth0Service::LogInOrSignUp(const std::optional<std::string>& loginHint)
{
    std::lock_guard guard(lock_);
    // Dropping the pending request cancels every future waiting on it.
    pending_.reset();
    // The lambda may capture by reference because it runs, if at all, before StartOrJoin returns.
    return StartOrJoin([&](Auth0Delegate& d) { d.Auth0UniversalLogin(kAPIAudience, kCommonScope, loginHint); })
        .then(QtFuture::Launch::Sync, [](const Auth0CredentialsEntity&) {});
}

QFuture<void> Auth0Service::RenewCredentials(bool roomMFA)
{
    const std::string refreshToken = Provider()->GetRefreshToken().value_or(std::string());
    // Without a refresh token the delegate is not asked and a request in flight is left alone.
    if (refreshToken.empty())
        return QtFuture::makeExceptionalFuture(Exception("Authentication failed.", {}));

    std::lock_guard guard(lock_);
    // The suffix begins with a space, which keeps the scope a space-separated list.
    const std::string scope = roomMFA ? kCommonScope + kRoomMFAScopeSuffix : kCommonScope;
    return StartOrJoin([&](Auth0Delegate& d) { d.Auth0RenewCredentials(refreshToken, kAPIAudience, scope); })
        .then(QtFuture::Launch::Sync, [this](QFuture<Auth0CredentialsEntity> outcome) {
            // A continuation taking the future sees failures but not cancellation, which passes on.
            try {
                outcome.waitForFinished();
            } catch (const MFARequiredException& demand) {
                // Swallowing the demand makes the renewal end normally. Callers therefore have to
                // look at mfaToken to learn that a second factor is still due; other failures pass
                // through.
                mfaToken = demand.mfaToken;
            }
        });
}

// Yields true for an accepted code and false for a wrong one; other errors stay failures. A wrong
// code leaves mfaToken in place, so another code can be tried with it.
QFuture<bool> Auth0Service::VerifyMFA(const std::string& otp)
{
    if (!mfaToken)
        return QtFuture::makeExceptionalFuture<bool>(Exception("No MFA token.", {}));

    std::lock_guard guard(lock_);
    const std::string token = *mfaToken;
    return StartOrJoin([&](Auth0Delegate& d) { d.Auth0VerifyMFA(otp, token); })
        .then(QtFuture::Launch::Sync, [this](QFuture<Auth0CredentialsEntity> outcome) {
            try {
                outcome.waitForFinished();
            } catch (const MFAInvalidOTPException&) {
                return false;
            }
            return true;
        });
}

QFuture<bool> Auth0Service::LoadCredentials()
{
    std::lock_guard guard(lock_);
    // The result is never false: when nothing can be loaded, the continuation is skipped and the
    // future fails or is canceled.
    return StartOrJoin([](Auth0Delegate& d) { d.Auth0LoadCredentials(); })
        .then(QtFuture::Launch::Sync, [](const Auth0CredentialsEntity&) { return true; });
}

void Auth0Service::StoreCredentials(const Auth0CredentialsEntity& credentials) const
{
    // The delegate is optional here; the provider gets the tokens either way.
    if (delegate_)
        delegate_->Auth0StoreCredentials(credentials);
    Provider()->SetAuthTokens(credentials, true);
}

void Auth0Service::ClearCredentials() const
{
    if (delegate_)
        delegate_->Auth0ClearCredentials();
    Provider()->ClearStoredAuthTokens();
}

void Auth0Service::LogOut()
{
    // Without the token, VerifyMFA fails until a new demand arrives.
    mfaToken.reset();
    ClearCredentials();
}

void Auth0Service::Complete(const std::function<void(Waiter&)>& outcome)
{
    std::lock_guard guard(lock_);
    // An answer that comes when nothing is pending, such as a second one for the same request, is
    // ignored.
    if (!pending_)
        return;
    // Empty the slot first, so that a continuation may start the next request.
    std::unique_ptr<Request> request = std::move(pending_);
    for (auto& waiter : request->waiters) {
        outcome(*waiter);
        // Finishing runs the waiter's synchronous continuations right here, before the next waiter
        // gets its outcome.
        waiter->finish();
    }
}

void Auth0Service::CredentialsReceived(const Auth0CredentialsEntity& credentials)
{
    // The provider is updated first, so continuations already find the new tokens there. This
    // happens even if nobody is waiting.
    Provider()->SetAuthTokens(credentials, true);
    Complete([&](Waiter& waiter) { waiter.addResult(credentials); });
}

void Auth0Service::AuthCanceled()
{
    LOG(Logger::Debug, kCategory, "Authentication canceled");
    // Canceling instead of failing lets callers tell a user who backed out from an error.
    Complete([](Waiter& waiter) { waiter.future().cancel(); });
}

void Auth0Service::AuthFailed(const std::string& reason)
{
    LOG(Logger::Error, kCategory, "Authentication failed: %s", reason.c_str());
    // The reason goes to the log only; callers get a fixed message.
    Complete([](Waiter& waiter) { waiter.setException(Exception("Authentication failed.", {})); });
}

void Auth0Service::AuthUnavailable(const std::string& reason)
{
    LOG(Logger::Warning, kCategory, "Identity service unavailable: %s", reason.c_str());
    // A type of its own, carrying the reason, lets callers keep the credentials instead of
    // treating this as a refusal.
    Complete([&](Waiter& waiter) { waiter.setException(IdentityServiceUnavailableException(reason)); });
}

void Auth0Service::CredentialsLoadFailed()
{
    Complete([](Waiter& waiter) { waiter.setException(Exception("No credentials found.", {})); });
}

void Auth0Service::MFARequested(const std::string& token)
{
    // Set before completing, so a continuation that goes straight on to VerifyMFA finds the token.
    mfaToken = token;
    Complete([&](Waiter& waiter) { waiter.setException(MFARequiredException(token)); });
}

void Auth0Service::MFAFailed(const std::string& error)
{
    Complete([&](Waiter& waiter) {
        // Only this error code becomes the type that VerifyMFA turns into false; any other error
        // reaches the caller as a failure.
        if (error == MFAInvalidOTPException::kErrorCode)
            waiter.setException(MFAInvalidOTPException());
        else
            waiter.setException(Exception("MFA error.", {}));
    });
}

void Auth0Service::AuthorizationCodeReceived(const std::string&)
{
}

} // namespace Halvoren::Backend
