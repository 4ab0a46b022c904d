/*
 * Drives the sign-in client and the token provider with a scripted delegate standing in for the
 * native sign-in. A test starts a request on the service, the delegate records it as one string,
 * and the test then plays the native side by calling back into the service, which settles the
 * future the request returned. Received credentials end up in the provider, which all tests share,
 * so the fixture signs it out before each one. The later tests work on the provider directly and
 * check what it keeps in memory, in the configuration and in the keychain.
 */
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "backend/Auth0Service.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "config/Configuration.h"
#include "platform/Keychain.h"
#include "support/FakeService.h"
#include "support/FutureOutcome.h"
#include "ScriptedAuth0Delegate.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using Halvoren::Test::MakeCredentials;
using Halvoren::Test::Outcome;
using Halvoren::Test::ScriptedAuth0Delegate;

namespace {

std::shared_ptr<AuthenticationProvider> Provider()
{
    return BackendAPIService::Instance()->GetAuthProvider();
}

// The marker stays in place when the lookup finds nothing, so a test can tell an erased secret
// from one stored as an empty string.
std::string StoredSecret(const std::string& name)
{
    std::string secret = "<none>";
    Keychain::RetrieveSecret(name, secret);
    return secret;
}

// Each test gets its own service and delegate, so pending requests, the MFA token and the recorded
// calls start fresh. The provider is the one held by the backend singleton and carries its state
// from test to test unless it is reset here.
class SignInTest : public testing::Test {
protected:
    void SetUp() override
    {
        // One process runs every case here (inside its private keyring): start each signed out.
        Provider()->SetAuthTokens(std::nullopt, true);
        Provider()->ClearStoredAuthTokens();
        service.SetDelegate(delegate);
    }

    Auth0Service service;
    std::shared_ptr<ScriptedAuth0Delegate> delegate = std::make_shared<ScriptedAuth0Delegate>();
};

} // namespace

TEST_F(SignInTest, RequestAndCallbackTable)
{
    enum Request { Login, Renew, RenewRoom, Verify, Load };
    // The position in this list is the key to the outcome lists below: callback i must produce
    // entry i of every row. A new callback needs a new entry at the same position in all five
    // rows, or outcomes[i] reads past the end. The trailing space in the last MFA error is
    // deliberate input: only the exact text "invalid_grant" counts as a wrong code.
    const std::vector<std::pair<std::string, std::function<void(Auth0Service&)>>> callbacks = {
        {"received", [](Auth0Service& s) { s.CredentialsReceived(MakeCredentials("fresh")); }},
        {"canceled", [](Auth0Service& s) { s.AuthCanceled(); }},
        {"failed", [](Auth0Service& s) { s.AuthFailed("server said no"); }},
        {"load failed", [](Auth0Service& s) { s.CredentialsLoadFailed(); }},
        {"mfa requested", [](Auth0Service& s) { s.MFARequested("mfa-2"); }},
        {"invalid otp", [](Auth0Service& s) { s.MFAFailed("invalid_grant"); }},
        {"other mfa", [](Auth0Service& s) { s.MFAFailed("invalid_grant "); }},
    };
    const std::string failed = "fail:Authentication failed.", none = "fail:No credentials found.",
                      mfa = "fail:MFA required", otp = "fail:Invalid OTP code.", other = "fail:MFA error.";
    // The same callback ends different requests differently. An MFA demand fails a login, a
    // verification or a load, but finishes a renewal normally. A wrong code is the plain result
    // false for a verification and an exception for the others. Verify and Load yield a bool, so
    // their success reads "true" where Login and Renew read "done".
    const std::map<Request, std::vector<std::string>> expected = {
        {Login, {"done", "canceled", failed, none, mfa, otp, other}},
        {Renew, {"done", "canceled", failed, none, "done", otp, other}},
        {RenewRoom, {"done", "canceled", failed, none, "done", otp, other}},
        {Verify, {"true", "canceled", failed, none, mfa, "false", other}},
        {Load, {"true", "canceled", failed, none, mfa, otp, other}},
    };
    const std::string scope = "halvoren-apis openid profile email offline_access";
    // The exact string the delegate must record for each request. The two renewals differ only in
    // the trailing mfa_room, which comes from passing true to RenewCredentials.
    const std::map<Request, std::string> delegateCall = {
        {Login, "login " + scope + " user@example.com"},
        {Renew, "renew refresh-token " + scope},
        {RenewRoom, "renew refresh-token " + scope + " mfa_room"},
        {Verify, "verify 123456 mfa-1"},
        {Load, "load"},
    };

    for (const auto& [request, outcomes] : expected) {
        for (size_t i = 0; i < callbacks.size(); ++i) {
            // Set again in every round: a renewal needs a refresh token to start at all, and a
            // "received" round has replaced the access token with "fresh", which would let a later
            // check pass without any new credentials.
            Provider()->SetAuthTokens(MakeCredentials("current"), false);
            // An "mfa requested" round leaves "mfa-2" here, while the Verify row expects the
            // delegate to be called with "mfa-1".
            service.mfaToken = "mfa-1";
            delegate->calls.clear();
            std::string outcome;
            switch (request) {
            case Login: {
                auto f = service.LogInOrSignUp("user@example.com");
                callbacks[i].second(service);
                outcome = Outcome(f, 0);
                break;
            }
            case Renew:
            case RenewRoom: {
                auto f = service.RenewCredentials(request == RenewRoom);
                callbacks[i].second(service);
                outcome = Outcome(f, 0);
                break;
            }
            case Verify: {
                auto f = service.VerifyMFA("123456");
                callbacks[i].second(service);
                outcome = Outcome(f, 0);
                break;
            }
            case Load: {
                auto f = service.LoadCredentials();
                callbacks[i].second(service);
                outcome = Outcome(f, 0);
                break;
            }
            }
            const std::string label = delegateCall.at(request) + " / " + callbacks[i].first;
            EXPECT_EQ(outcome, outcomes[i]) << label;
            // One request makes exactly one delegate call, whatever the answer; an MFA demand or a
            // failure triggers no retry.
            EXPECT_EQ(delegate->calls, std::vector<std::string>{delegateCall.at(request)}) << label;
            if (callbacks[i].first == "received") {
                // Credentials reach the provider whichever request was pending, so this holds for
                // all five rows.
                EXPECT_EQ(Provider()->GetAccessToken()->token, "fresh") << label;
            }
        }
    }
}

TEST_F(SignInTest, PreconditionsAndSharedRequests)
{
    // No refresh token: fails at once, even while another request is pending.
    auto load = service.LoadCredentials();
    // The refresh token is checked before joining a pending request. If the renewal joined the
    // load instead, it would stay pending here and later end with "No credentials found."
    auto renew = service.RenewCredentials(false);
    EXPECT_EQ(Outcome(renew, 0), "fail:Authentication failed.");
    EXPECT_EQ(Outcome(service.VerifyMFA("1"), 0), "fail:No MFA token.");
    // Neither refused request reached the delegate, and the load is still pending until the next
    // line answers it.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"load"});
    service.CredentialsLoadFailed();
    EXPECT_EQ(Outcome(load, 0), "fail:No credentials found.");

    // A second login cancels the first; only the second receives the answer.
    delegate->calls.clear();
    // Without an email the delegate is asked for a sign-up, recorded as <sign-up> in the place of
    // the address.
    auto first = service.LogInOrSignUp(std::nullopt);
    auto second = service.LogInOrSignUp("user@example.com");
    EXPECT_EQ(Outcome(first, 0), "canceled");
    EXPECT_EQ(delegate->calls.size(), 2u);
    EXPECT_EQ(delegate->calls[0], "login halvoren-apis openid profile email offline_access <sign-up>");

    // A renewal joins the pending login and ends with its credentials.
    Provider()->SetAuthTokens(MakeCredentials("current"), false);
    auto joined = service.RenewCredentials(false);
    // Still two calls, one per login: joining a request does not go to the delegate again.
    EXPECT_EQ(delegate->calls.size(), 2u);
    service.CredentialsReceived(MakeCredentials("logged-in"));
    EXPECT_EQ(Outcome(second, 0), "done");
    EXPECT_EQ(Outcome(joined, 0), "done");

    // A renewal answered with an MFA demand finishes and holds the token; a load that joined it
    // receives the demand.
    auto renewal = service.RenewCredentials(false);
    auto joinedLoad = service.LoadCredentials();
    service.MFARequested("mfa-9");
    EXPECT_EQ(Outcome(renewal, 0), "done");
    EXPECT_EQ(service.mfaToken, "mfa-9");
    try {
        // Waiting on a QFuture rethrows the exception stored in it, which is how the test gets at
        // the exception object and the token it carries.
        joinedLoad.waitForFinished();
        ADD_FAILURE() << "expected the MFA demand";
    } catch (const MFARequiredException& e) {
        EXPECT_EQ(e.mfaToken, "mfa-9");
    }

    // Answers with nothing pending keep their side effects only.
    service.CredentialsReceived(MakeCredentials("unasked", ""));
    EXPECT_EQ(Provider()->GetAccessToken(), (AuthToken{AuthTokenType::Cookie, "unasked"}));
    service.MFARequested("mfa-10");
    EXPECT_EQ(service.mfaToken, "mfa-10");
    service.AuthFailed("late");
    service.AuthCanceled();
}

// The token of an MFA demand is held until sign-out: a rejected code, a successful verification and
// a new login all leave it, so the account service's own step-up can still read it.
TEST_F(SignInTest, MFATokenIsHeldUntilSignOut)
{
    // A demand is remembered even with no request pending, which is enough to make the
    // verification below possible.
    service.MFARequested("mfa-1");
    auto rejected = service.VerifyMFA("000000");
    service.MFAFailed("invalid_grant");
    EXPECT_EQ(Outcome(rejected, 0), "false");
    EXPECT_EQ(service.mfaToken, "mfa-1"); // the user may try another code

    auto verified = service.VerifyMFA("123456");
    service.CredentialsReceived(MakeCredentials("after-mfa"));
    EXPECT_EQ(Outcome(verified, 0), "true");
    EXPECT_EQ(service.mfaToken, "mfa-1");

    // A newer demand replaces the held token, so "mfa-1" gives way to "mfa-2" although no sign-out
    // came between.
    service.MFARequested("mfa-2");
    auto login = service.LogInOrSignUp("user@example.com");
    EXPECT_EQ(service.mfaToken, "mfa-2");
    service.AuthCanceled();
    EXPECT_EQ(Outcome(login, 0), "canceled");
    EXPECT_EQ(service.mfaToken, "mfa-2");

    service.LogOut();
    EXPECT_FALSE(service.mfaToken);
    // With the token gone, verification is refused just as on a service that never saw a demand.
    EXPECT_EQ(Outcome(service.VerifyMFA("123456"), 0), "fail:No MFA token.");
}

TEST_F(SignInTest, ProviderAdoptsAndStoresTokens)
{
    auto provider = Provider();
    QSignalSpy changes(provider.get(), &AuthenticationProvider::AccessTokenChanged);
    EXPECT_EQ(provider->GetRefreshToken(), std::string());

    // Planted values that adopting new credentials must leave alone. Only the access token is
    // written to the store; these two keys are removed at sign-out, as the next test checks.
    Configuration::SetPropertyString("IDToken", "kept-id-item");
    Configuration::SetPropertyInt("AccessTokenExpiration", 1234);
    provider->SetAuthTokens(MakeCredentials("access-1"), true);
    EXPECT_EQ(provider->GetAccessToken(), (AuthToken{AuthTokenType::Bearer, "access-1"}));
    EXPECT_EQ(provider->GetRefreshToken(), std::string("refresh-token"));
    // The configuration holds just the name of the secret, and the token itself sits in the
    // keychain under that name. Both must be written for a later load to find it.
    EXPECT_EQ(Configuration::GetPropertyString("AccessToken", ""), kAccessTokenSecretName);
    EXPECT_EQ(StoredSecret(kAccessTokenSecretName), "access-1");
    EXPECT_EQ(Configuration::GetPropertyString("IDToken", ""), "kept-id-item");
    EXPECT_EQ(Configuration::GetPropertyInt("AccessTokenExpiration", 0), 1234);
    ASSERT_EQ(changes.size(), 1);

    // Being logged in depends on a token being present, not on its text: an empty cookie token
    // still counts. Passing false leaves the stored "access-1" untouched, as the last check of
    // this test shows.
    provider->SetAuthTokens(MakeCredentials("", ""), false);
    EXPECT_TRUE(provider->IsLoggedIn());
    EXPECT_EQ(provider->GetAccessToken(), (AuthToken{AuthTokenType::Cookie, ""}));

    // ClearAuthTokens forgets in memory only, silently.
    changes.clear();
    provider->ClearAuthTokens();
    EXPECT_FALSE(provider->IsLoggedIn());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(StoredSecret(kAccessTokenSecretName), "access-1");
}

// Expiry and sign-out used to leave the access token readable in the secure store.
TEST_F(SignInTest, ResetAndSignOutEraseStoredTokens)
{
    auto provider = Provider();
    AuthenticationProvider::SetEmail("user@example.com");
    AuthenticationProvider::SetDisplayName("User");
    provider->SetAuthTokens(MakeCredentials("access-2"), true);
    QSignalSpy changes(provider.get(), &AuthenticationProvider::AccessTokenChanged);

    provider->Reset();
    EXPECT_FALSE(provider->IsLoggedIn());
    ASSERT_EQ(changes.size(), 1);
    // The signal's first argument is the new token as an optional, so listeners learn of the reset
    // by receiving an empty one.
    EXPECT_FALSE(changes[0][0].value<std::optional<AuthToken>>());
    EXPECT_EQ(StoredSecret(kAccessTokenSecretName), "<none>");
    // The default comes back, so the key is gone, while the email below is kept as an empty
    // string. The last used email and the display name survive the reset.
    EXPECT_EQ(Configuration::GetPropertyString("AccessToken", "<none>"), "<none>");
    EXPECT_EQ(Configuration::GetPropertyString("email", "<none>"), "");
    EXPECT_EQ(AuthenticationProvider::GetLastLoggedEmail(), "user@example.com");
    EXPECT_EQ(AuthenticationProvider::GetDisplayName(), "User");

    // Sign-out through the sign-in client.
    provider->SetAuthTokens(MakeCredentials("access-3"), true);
    // Sets up a refresh token whose secret name is known only through the RefreshToken property.
    // Sign-out has to read that property before removing it, or the secret would stay in the
    // keychain with nothing pointing to it.
    Keychain::StoreSecret("refresh-3", "legacy.refresh", "");
    Configuration::SetPropertyString("RefreshToken", "legacy.refresh");
    // Drops the signal sent when "access-3" was set, so the count below covers the sign-out alone.
    // Unlike Reset, signing out through the service emits nothing.
    changes.clear();
    service.LogOut();
    EXPECT_EQ(delegate->calls.back(), "clear");
    EXPECT_EQ(changes.size(), 0);
    EXPECT_FALSE(provider->IsLoggedIn());
    EXPECT_EQ(StoredSecret(kAccessTokenSecretName), "<none>");
    EXPECT_EQ(StoredSecret("legacy.refresh"), "<none>");
    for (const char* key : {"IDToken", "AccessToken", "AccessTokenExpiration", "RefreshToken"})
        EXPECT_FALSE(Configuration::GetPropertyMaybeString(key)) << key;
}

TEST_F(SignInTest, LoadRestoresFromTheNativeSideOrTheOwnStore)
{
    auto provider = Provider();
    // The provider loads through the service singleton, not through the fixture's own service, so
    // the delegate must be attached there and the callbacks below must go to the singleton too.
    Auth0Service::Instance()->SetDelegate(delegate);

    // Nothing with the native side: the token stored here comes back as a cookie token.
    provider->SetAuthTokens(MakeCredentials("stored"), true);
    // Forgets the token in memory but keeps it in the store, so the store is the only place the
    // load can get it from.
    provider->ClearAuthTokens();
    // The answer is queued on the event loop and arrives after the load call has returned. WaitFor
    // gives it the chance to run before the outcome is read.
    delegate->script = [](const std::string& call) {
        if (call == "load")
            QTimer::singleShot(0, [] { Auth0Service::Instance()->CredentialsLoadFailed(); });
    };
    auto legacy = provider->LoadAuthTokens();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return legacy.isFinished(); }));
    EXPECT_EQ(Outcome(legacy, 0), "done");
    EXPECT_EQ(provider->GetAccessToken(), (AuthToken{AuthTokenType::Cookie, "stored"}));

    // The native side's credentials win.
    delegate->script = [](const std::string& call) {
        if (call == "load")
            QTimer::singleShot(0, [] { Auth0Service::Instance()->CredentialsReceived(MakeCredentials("native")); });
    };
    auto native = provider->LoadAuthTokens();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return native.isFinished(); }));
    EXPECT_EQ(provider->GetAccessToken(), (AuthToken{AuthTokenType::Bearer, "native"}));

    // Nothing anywhere: signed out.
    provider->Reset();
    delegate->script = [](const std::string& call) {
        if (call == "load")
            QTimer::singleShot(0, [] { Auth0Service::Instance()->CredentialsLoadFailed(); });
    };
    auto empty = provider->LoadAuthTokens();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return empty.isFinished(); }));
    EXPECT_FALSE(provider->IsLoggedIn());
}

TEST_F(SignInTest, AccessTokenPayload)
{
    auto provider = Provider();
    const QByteArray payload = QByteArray(R"({"sub":"auth0|42"})").toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The token is split at the dots, empty parts are skipped and the second remaining part is
    // decoded. In ".x.<payload>" the parts are x and the payload, so the subject is found; in
    // ".<payload>.sig" the payload takes the header's place and "sig" is decoded instead, which
    // gives no object. The payload must be a JSON object, so the array [1] is refused. The
    // signature part plays no role in reading.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"head." + payload.toStdString() + ".sig", "auth0|42"},
        {"." + payload.toStdString() + ".sig", std::nullopt}, // the first non-empty part is the header
        {".x." + payload.toStdString(), "auth0|42"},
        {payload.toStdString(), std::nullopt},
        {"head.!!!.sig", std::nullopt},
        {"head." + QByteArray("[1]").toBase64().toStdString() + ".sig", std::nullopt},
        {"head." + QByteArray("{bad").toBase64().toStdString(), std::nullopt},
    };
    EXPECT_FALSE(provider->GetAccessTokenPayload());
    for (const auto& [token, subject] : cases) {
        provider->SetAuthTokens(MakeCredentials(token), false);
        auto object = provider->GetAccessTokenPayload();
        // Presence is compared first, and the value only when both sides have one, so a mismatch
        // is reported without reading an empty optional.
        EXPECT_EQ(object.has_value(), subject.has_value()) << token;
        if (object && subject) {
            EXPECT_EQ(object->value("sub").toString().toStdString(), *subject) << token;
        }
    }
}
