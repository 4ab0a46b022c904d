/*
 * Carries each request along one path: the public method copies its arguments into a lambda, Post
 * hands that to Qt, and on this object's thread the lambda looks up its table entry and calls it
 * with C types. SetCallbacks takes the same path, so requests posted after it from the same thread
 * find the new table, while one that runs before any table is set finds null entries and does
 * nothing.
 */
#include "NativeUICaller.h"

#include <mutex>

#include <QMetaObject>

#include "backend/AccountService.h"
#include "backend/Auth0CredentialsEntity.h"
#include "backend/BackendAPIService.h"

NativeUICaller::~NativeUICaller() = default;

std::shared_ptr<NativeUICaller> NativeUICaller::Instance()
{
    // Held over both the creation and the copy returned, so that two threads calling at once get
    // the same object.
    static std::mutex creation;
    std::lock_guard lock(creation);
    // The constructor is private, out of reach of std::make_shared, hence the reset with new.
    if (!instance)
        instance.reset(new NativeUICaller());
    return instance;
}

// The call holds copies of its arguments and reads the table only when it runs on the GUI thread.
template <typename Call>
void NativeUICaller::Post(Call&& call)
{
    // From another thread this returns before the call has run, so the caller must not count on
    // its effect yet. With this as context, Qt drops calls still queued when the object is
    // destroyed.
    QMetaObject::invokeMethod(this, std::forward<Call>(call), Qt::AutoConnection);
}

void NativeUICaller::SetCallbacks(const MacCallbacks& table)
{
    Post([this, table] { callbacks = table; });
}

void NativeUICaller::Auth0UniversalLogin(const std::string& audience, const std::string& scope,
                                         const std::optional<std::string>& loginHint)
{
    // The callback gets pointers into the lambda's own strings, valid only until it returns. A
    // missing login hint is passed as null.
    Post([this, audience, scope, loginHint] {
        if (callbacks.onAuth0UniversalLogin)
            callbacks.onAuth0UniversalLogin(audience.c_str(), scope.c_str(), loginHint ? loginHint->c_str() : nullptr);
    });
}

void NativeUICaller::Auth0RenewCredentials(const std::string& refreshToken, const std::string& audience,
                                           const std::string& scope)
{
    Post([this, refreshToken, audience, scope] {
        if (callbacks.onAuth0RenewCredentials)
            callbacks.onAuth0RenewCredentials(refreshToken.c_str(), audience.c_str(), scope.c_str());
    });
}

void NativeUICaller::Auth0VerifyMFA(const std::string& otp, const std::string& mfaToken)
{
    Post([this, otp, mfaToken] {
        if (callbacks.onAuth0VerifyMfa)
            callbacks.onAuth0VerifyMfa(otp.c_str(), mfaToken.c_str());
    });
}

void NativeUICaller::Auth0LoadCredentials()
{
    Post([this] {
        if (callbacks.onAuth0LoadCredentials)
            callbacks.onAuth0LoadCredentials();
    });
}

void NativeUICaller::Auth0StoreCredentials(const Halvoren::Backend::Auth0CredentialsEntity& credentials)
{
    Post([this, credentials] {
        if (!callbacks.onAuth0StoreCredentials)
            return;
        static const std::string none;
        // The struct borrows its strings from the captured copy for the length of the callback.
        // The expiry is passed as a point in time, in seconds since the epoch, and a missing
        // refresh token as an empty string, not null.
        const Auth0Credentials native{credentials.idToken.c_str(), credentials.accessToken.c_str(),
                                      static_cast<std::uint64_t>(credentials.expiresIn.toSecsSinceEpoch()),
                                      credentials.refreshToken ? credentials.refreshToken->c_str() : none.c_str()};
        callbacks.onAuth0StoreCredentials(native);
    });
}

void NativeUICaller::Auth0ClearCredentials()
{
    Post([this] {
        if (callbacks.onAuth0ClearCredentials)
            callbacks.onAuth0ClearCredentials();
    });
}

// The tracking identifier is the one valid when the request reaches the shell.
void NativeUICaller::LegacySSOAuthentication(const Halvoren::Backend::SSOAuthSessionParameters& parameters)
{
    Post([this, parameters] {
        if (!callbacks.onLegacySSOAuthRequest)
            return;
        // Kept in a local so that its c_str() stays valid throughout the callback.
        const std::string trackingId = Halvoren::Backend::BackendAPIService::Instance()->GetTrackingID();
        callbacks.onLegacySSOAuthRequest(parameters.providerId.c_str(), parameters.authUrl.c_str(), trackingId.c_str());
    });
}

void NativeUICaller::SetForceUpdateRequired()
{
    Post([this] {
        if (callbacks.onForceUpdateRequired)
            callbacks.onForceUpdateRequired();
    });
}

void NativeUICaller::SetFullScreen(bool fullScreen)
{
    Post([this, fullScreen] {
        if (callbacks.onSetFullScreen)
            callbacks.onSetFullScreen(fullScreen);
    });
}
