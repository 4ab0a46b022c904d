/*
 * Runs the account, backend and sign-in services together against a local fake HTTP service and a
 * scripted native sign-in. A test registers handlers on the fake, scripts the native answers and
 * starts an operation that returns a future; Outcome turns that future into text such as "done",
 * "true", "canceled" or "fail:" with the message. The assertions then compare the requests
 * received, the token held and stored, the current account and the number of change signals. The
 * services are shared instances that outlive a test, so SetUp resets their tokens, MFA state and
 * account before each one.
 */
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QPromise>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include "backend/AccountService.h"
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
using Halvoren::Test::FakeResponse;
using Halvoren::Test::MakeCredentials;
using Halvoren::Test::Outcome;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;

namespace {

// The baseline is a verified account that is not a guest. Tests copy it and override single
// fields; the verified flag decides which route VerifyRoomMFA takes.
const QJsonObject kAccount{{"id", "u-17"},
                           {"email", "noor@example.test"},
                           {"displayName", "Noor"},
                           {"deviceId", "dev-3"},
                           {"isUserAuthVerified", true},
                           {"isUserGuest", false}};

// An access token whose payload names the subject, as the identity service issues them.
std::string TokenWithSubject(const std::string& subject)
{
    // Only the middle segment depends on the subject. The signature is plain text, so the token
    // suits code that reads the payload without verifying it. The payload uses the URL alphabet
    // without padding, as token segments do.
    const QByteArray payload = QJsonDocument(QJsonObject{{"sub", QString::fromStdString(subject)}}).toJson();
    return "eyJhbGciOiJSUzI1NiJ9." + payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals).toStdString() +
           ".signature";
}

std::string StoredAccessToken()
{
    std::string secret = "<none>";
    Keychain::RetrieveSecret(kAccessTokenSecretName, secret);
    return secret;
}

// One process runs every case inside its private keyring; each starts signed out against the fake.
class AccountServiceTest : public testing::Test {
protected:
    // Runs once, ahead of the first SetUp, so the trust is in place before any request goes to the
    // fake.
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        // Host and port have to be written before LoadConnectionInfo reads them below. The fake is
        // new for each test, so the shared service must be pointed at its port again every time.
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake.PortText());
        api = BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        api->GetAuthProvider()->SetAuthTokens(std::nullopt, true);
        api->GetAuthProvider()->ClearStoredAuthTokens();
        // The shared sign-in service may still hold the delegate of the previous test, so it gets
        // this fixture's own one.
        Auth0Service::Instance()->SetDelegate(delegate);
        Auth0Service::Instance()->mfaToken.reset();
        // No signal spy exists yet at this point, so the reset does not add to the counts that
        // tests compare.
        accounts->UpdateAccountInfo(std::nullopt);

        // The account of whoever the request carries a token for.
        fake.On("GET", "/auth/accounts/me", [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            // Read when a request arrives, so a test can switch the failure on and off between two
            // calls without registering a new handler.
            if (accountFails)
                return FakeResponse::Errors(QJsonObject{{"message", "database unavailable"}}, 500);
            QJsonObject account = kAccount;
            account.insert("displayName", QString::fromStdString(displayName));
            // The cookie is looked at before the header. A request with the session cookie is
            // answered as a guest, one with only an authorization header gets the baseline
            // account, and one with neither gets 401. The session cookie of the legacy sign-on
            // therefore also yields a guest account here.
            if (request.Cookie("__Host-jwt"))
                account.insert("isUserGuest", true);
            else if (request.Header("authorization").isEmpty())
                return FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
            return FakeResponse::Data(account);
        });
    }

    // The native sign-in answers from the event loop, after the call has returned, as the shell does.
    void Answer(std::function<void(Auth0Service&)> answer)
    {
        // The lambda takes its own copy of the function, because the caller's is gone when the
        // timer fires. Nothing is answered until the event loop runs, so a test has to wait on the
        // future.
        QTimer::singleShot(0, [answer] { answer(*Auth0Service::Instance()); });
    }

    // The framework builds a new fixture object for each test, so handlers and recorded requests
    // do not carry over.
    Halvoren::Test::FakeService fake;
    // Stays empty until SetUp has written the connection settings, whereas the account service
    // below is fetched earlier, while the fixture is constructed.
    std::shared_ptr<BackendAPIService> api;
    std::shared_ptr<AccountService> accounts = AccountService::Instance();
    std::shared_ptr<Halvoren::Test::ScriptedAuth0Delegate> delegate =
        std::make_shared<Halvoren::Test::ScriptedAuth0Delegate>();
    // State of the fake account: the rename handler writes it and the account handler reads it.
    std::string displayName = "Noor";
    bool accountFails = false;
};

} // namespace

// A guest sign-in takes two requests: the first yields a session cookie, and the second sends that
// cookie back to fetch the account.
TEST_F(AccountServiceTest, GuestSignIn)
{
    fake.On("POST", "/auth/accounts/guest", [](const ReceivedRequest&) {
        // The data object is empty, so the session token can only come from the Set-Cookie header.
        return FakeResponse{200, "{\"data\":{}}", {{"Set-Cookie", "__Host-jwt=guest-session; Path=/; Secure; HttpOnly"}}};
    });
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    // The quotes in the name test the escaping in the request body. The body check further down
    // can compare exact text because QJsonObject keeps its keys sorted.
    auto guest = accounts->GuestLogin("visitor@example.test", "Vis \"itor\"");
    ASSERT_EQ(Outcome(guest), "done");
    EXPECT_TRUE(guest.result().isUserGuest);
    EXPECT_EQ(accounts->GetAccountInfo(), guest.result());
    EXPECT_EQ(changed.count(), 1);

    const auto requests = fake.Requests();
    // Fatal, because the next checks index both requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"displayName":"Vis \"itor\"","email":"visitor@example.test"})");
    EXPECT_EQ(requests[1].Cookie("__Host-jwt"), QByteArray("guest-session"));
    EXPECT_EQ(StoredAccessToken(), "guest-session");
    // The remembered address is the one in the account answer, not the visitor address that was
    // typed in.
    EXPECT_EQ(accounts->GetLastLoggedEmail(), "noor@example.test");
}

TEST_F(AccountServiceTest, FailedGuestSignIns)
{
    // Captured by reference, so one handler first refuses and later accepts.
    bool refuse = true;
    fake.On("POST", "/auth/accounts/guest", [&](const ReceivedRequest&) {
        if (refuse)
            return FakeResponse::Errors(QJsonObject{{"code", "E_AUTH"}, {"message", "Bad e-mail"}}, 401);
        return FakeResponse{200, "{}", {{"Set-Cookie", "__Host-jwt=orphan; Path=/"}}};
    });
    // A refused guest request is mapped onto the user's messages.
    EXPECT_EQ(Outcome(accounts->GuestLogin("x@example.test", "X")), "fail:Wrong email or password. Please try again.");

    // The account request's own failure reaches the caller, unmapped; the guest's token stays adopted,
    // in memory and in storage, and the next load of the account signs the guest in with it.
    refuse = false;
    // Only the second of the two requests fails now: the guest session is granted, but its account
    // cannot be loaded.
    accountFails = true;
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    EXPECT_EQ(Outcome(accounts->GuestLogin("x@example.test", "X")), "fail:database unavailable");
    EXPECT_TRUE(api->GetAuthProvider()->IsLoggedIn());
    EXPECT_EQ(StoredAccessToken(), "orphan");
    EXPECT_FALSE(accounts->GetAccountInfo());
    EXPECT_EQ(changed.count(), 0);

    // The next start: nothing with the native side, the guest's token from our own store.
    accountFails = false;
    // With false as the second argument the held tokens go but the stored one stays, which the
    // load below depends on. Passing true, as SetUp does, is meant for the case where neither may
    // remain.
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
    // The script has to be in place before LoadAccountInfo asks the native side. The failed load
    // makes the service fall back to its own stored token.
    delegate->script = [&](const std::string& call) {
        if (call == "load")
            Answer([](Auth0Service& service) { service.CredentialsLoadFailed(); });
    };
    auto loaded = accounts->LoadAccountInfo();
    ASSERT_EQ(Outcome(loaded), "done");
    EXPECT_TRUE(loaded.result().isUserGuest);
    // The earlier, failed account request is recorded too, so the last entry is the one to look
    // at.
    EXPECT_EQ(fake.RequestsTo("/auth/accounts/me").back().Cookie("__Host-jwt"), QByteArray("orphan"));
}

// The sign-in future ends with "MFA required" while the service keeps the MFA token. VerifyMFA
// then combines that token with a code, and a separate LoadAccountInfo fetches the account.
TEST_F(AccountServiceTest, IdentityProviderSignInWithMFA)
{
    const auto credentials = MakeCredentials(TokenWithSubject("google-oauth2|1187"));
    delegate->script = [&](const std::string& call) {
        // The recorded login call also carries the audience, the scopes and the address, so only
        // its beginning is compared.
        if (call.starts_with("login"))
            Answer([](Auth0Service& service) { service.MFARequested("mfa-token-1"); });
        else if (call == "verify 000000 mfa-token-1")
            Answer([](Auth0Service& service) { service.MFAFailed("invalid_grant"); });
        else if (call == "verify 123456 mfa-token-1" || call == "load")
            Answer([credentials](Auth0Service& service) { service.CredentialsReceived(credentials); });
    };
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    EXPECT_EQ(Outcome(accounts->LogInOrSignUp("noor@example.test")), "fail:MFA required");
    EXPECT_FALSE(accounts->GetAccountInfo());

    // A wrong code gives the result false and not a failure. The MFA token must survive it, since
    // the script answers the second code only when the same token comes along.
    auto wrong = Auth0Service::Instance()->VerifyMFA("000000");
    ASSERT_EQ(Outcome(wrong), "false");
    EXPECT_FALSE(wrong.result());
    auto right = Auth0Service::Instance()->VerifyMFA("123456");
    ASSERT_EQ(Outcome(right), "true");
    EXPECT_TRUE(right.result());

    auto loaded = accounts->LoadAccountInfo();
    ASSERT_EQ(Outcome(loaded), "done");
    // The subject names a connection outside the identity service's own store.
    EXPECT_TRUE(loaded.result().didUserLogInWithSSO);
    EXPECT_EQ(accounts->GetAccountInfo(), loaded.result());
    // The spy has been counting since before the sign-in, so the interrupted login, both
    // verifications and the load together give a single signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fake.RequestsTo("/auth/accounts/me").back().Header("authorization"),
              QByteArray::fromStdString("Bearer " + credentials.accessToken));
}

// One complete sign-in emits the change signal twice, where a guest sign-in emits it once, so
// listeners have to cope with repeats.
TEST_F(AccountServiceTest, IdentityProviderSignInAnnouncesTwice)
{
    delegate->script = [&](const std::string& call) {
        // Both calls need an answer, because a successful login is followed by a load of the
        // credentials. The prefix "auth0" of the subject marks the service's own store, so the SSO
        // flag stays false, unlike with "google-oauth2" in the previous test.
        if (call.starts_with("login") || call == "load")
            Answer([](Auth0Service& service) { service.CredentialsReceived(MakeCredentials(TokenWithSubject("auth0|55"))); });
    };
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    auto signIn = accounts->LogInOrSignUp(std::nullopt);
    ASSERT_EQ(Outcome(signIn), "done");
    EXPECT_FALSE(signIn.result().didUserLogInWithSSO);
    EXPECT_EQ(changed.count(), 2);
    // Signing in without an address is recorded with the sign-up marker in the last place.
    EXPECT_EQ(delegate->calls.front(), "login halvoren-apis openid profile email offline_access <sign-up>");

    // Nothing stored and nothing held: no request goes out.
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, true);
    // The earlier script would still hand out credentials on "load", so it is replaced before the
    // account is requested again.
    delegate->script = [&](const std::string& call) {
        if (call == "load")
            Answer([](Auth0Service& service) { service.CredentialsLoadFailed(); });
    };
    // Drops the requests of the sign-in, so the emptiness check covers only the load that follows.
    fake.ClearRequests();
    EXPECT_EQ(Outcome(accounts->LoadAccountInfo()), "fail:No account available");
    EXPECT_TRUE(fake.Requests().empty());
}

// The first request sends a challenge and gets a redirect, and the caller opens that address in a
// browser. The completion call then sends the verifier behind the challenge and receives the
// session token.
TEST_F(AccountServiceTest, LegacySingleSignOn)
{
    QByteArray challenge;
    fake.On("POST", "/auth/should-use-legacy-sso", [](const ReceivedRequest&) {
        return FakeResponse::Json(200, QJsonObject{{"data", true}});
    });
    fake.On("POST", "/admin-api/auth/login/noor+sso@example.test", [&](const ReceivedRequest& request) {
        // Kept until the device login, where the digest of the verifier has to equal it.
        challenge = QJsonDocument::fromJson(request.body).object().value("secret").toString().toUtf8();
        // The transaction id travels as percent-encoded JSON inside the state parameter. The
        // device login path ends in tx-9, so it is reached only if the client has decoded the
        // state correctly.
        const QByteArray state = QUrl::toPercentEncoding(R"({"transactionId":"tx-9"})");
        return FakeResponse{302, {}, {{"Location", "https://sso.example.test/authorize?state=" + state}}};
    });
    fake.On("POST", "/admin-api/auth/login/device/tx-9", [&](const ReceivedRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QByteArray verifier = body.value("secretText").toString().toUtf8();
        // The service compares the digest in standard Base64 with its padding.
        const QByteArray expected = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256).toBase64();
        // A wrong proof or a foreign tracking id is answered with 400, so the "done" further down
        // confirms both values.
        if (expected != challenge ||
            body.value("trackingId").toString().toStdString() != api->GetTrackingID())
            return FakeResponse::Json(400, QJsonObject{{"code", "E_PROOF"}, {"message", "Proof refused"}});
        return FakeResponse::Json(200, QJsonObject{{"data", "sso-session"}});
    });

    auto isLegacy = api->IsLegacySSOAccount("noor+sso@example.test");
    ASSERT_EQ(Outcome(isLegacy), "true");
    EXPECT_TRUE(isLegacy.result());

    std::vector<SSOAuthSessionParameters> sessions;
    auto signIn = accounts->LegacySSOLogin("noor+sso@example.test",
                                           [&](const SSOAuthSessionParameters& session) { sessions.push_back(session); });
    // The session arrives from the event loop, so the test waits for it before reading the first
    // element.
    ASSERT_TRUE(WaitFor([&] { return !sessions.empty(); }));
    // No answer of the fake contains this provider id; it comes from the client side.
    EXPECT_EQ(sessions[0].providerId, "company");
    EXPECT_EQ(sessions[0].transactionId, "tx-9");
    // The redirect is not followed: its target is handed to the caller as the address to open.
    EXPECT_TRUE(sessions[0].authUrl.starts_with("https://sso.example.test/authorize?state="));

    // The completion link of the browser session.
    accounts->LegacySSOLoginComplete("");
    // The future from LegacySSOLogin stays open while the browser session runs and finishes only
    // after the completion call.
    ASSERT_EQ(Outcome(signIn), "done");
    EXPECT_EQ(accounts->GetAccountInfo(), signIn.result());
    // The token came as JSON data this time, but it is sent and stored the same way as a guest's
    // session cookie.
    EXPECT_EQ(fake.RequestsTo("/auth/accounts/me").back().Cookie("__Host-jwt"), QByteArray("sso-session"));
    EXPECT_EQ(StoredAccessToken(), "sso-session");
    accounts->LegacySSOLoginComplete(""); // nothing pending: no effect
}

TEST_F(AccountServiceTest, LegacySingleSignOnCanceledOrFailed)
{
    fake.On("POST", "/admin-api/auth/login/a@example.test", [](const ReceivedRequest&) {
        // The header name is in lower case here and capitalised in the previous test, so the
        // lookup must ignore case. The transaction id in the state is "t".
        return FakeResponse{302, {}, {{"location", "https://sso.example.test/?state=%7B%22transactionId%22%3A%22t%22%7D"}}};
    });
    // Counts the sessions across all three attempts, so each wait below can tell its own session
    // from the earlier ones.
    int opened = 0;
    const auto open = [&](const SSOAuthSessionParameters&) { ++opened; };

    auto first = accounts->LegacySSOLogin("a@example.test", open);
    // The first attempt must have reached its waiting stage before the second starts; otherwise
    // the test would not show that a waiting session is replaced.
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));
    // A newer session supersedes the waiting one.
    auto second = accounts->LegacySSOLogin("a@example.test", open);
    ASSERT_TRUE(WaitFor([&] { return opened == 2; }));
    EXPECT_EQ(Outcome(first), "canceled");
    accounts->LegacySSOLoginCanceled();
    EXPECT_EQ(Outcome(second), "canceled");

    // Cancelling and failing differ for the caller: the first leaves a canceled future, the second
    // one that carries an exception with a message.
    auto failed = accounts->LegacySSOLogin("a@example.test", open);
    ASSERT_TRUE(WaitFor([&] { return opened == 3; }));
    accounts->LegacySSOLoginFailed();
    EXPECT_EQ(Outcome(failed), "fail:Authentication failed.");
    EXPECT_FALSE(accounts->GetAccountInfo());
    // None of the three attempts was completed, so the device login for transaction "t" must not
    // have been requested.
    EXPECT_TRUE(fake.RequestsTo("/admin-api/auth/login/device/t").empty());
}

TEST_F(AccountServiceTest, DisplayNameChanges)
{
    fake.On("PATCH", "/auth/accounts/me", [this](const ReceivedRequest& request) {
        const QString name = QJsonDocument::fromJson(request.body).object().value("displayName").toString();
        // Plays the length constraint of the database: 80 characters pass and 81 are refused with
        // the text that the client maps to its own message.
        if (name.size() > 80)
            return FakeResponse::Errors(
                QJsonObject{{"message", "CheckViolationError: new row violates check constraint \"display_name_length\""}},
                500);
        displayName = name.toStdString();
        return FakeResponse::Data(QJsonObject{});
    });
    // Without an account the call fails locally, before a request is sent.
    EXPECT_EQ(Outcome(accounts->SetDisplayName("Nobody")), "fail:No account available.");
    EXPECT_TRUE(fake.Requests().empty());

    // Sets the account directly, without a sign-in. The spy is created afterwards, so this update
    // is not counted.
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    auto renamed = accounts->SetDisplayName("Noor Haddad");
    ASSERT_EQ(Outcome(renamed), "done");
    EXPECT_EQ(renamed.result().displayName, "Noor Haddad");
    EXPECT_EQ(accounts->GetDisplayName(), "Noor Haddad");
    EXPECT_EQ(changed.count(), 1);
    // The answer to the rename holds no account data and no second request is made, so the new
    // name in the account comes from the value that was sent.
    EXPECT_EQ(fake.Requests().size(), 1u);

    EXPECT_EQ(Outcome(accounts->SetDisplayName(std::string(81, 'n'))),
              "fail:Please use a shorter name (80 characters max)");
    // A refused rename must leave both the account and the separately read display name at the
    // last accepted value.
    EXPECT_EQ(accounts->GetAccountInfo()->displayName, "Noor Haddad");
    EXPECT_EQ(accounts->GetDisplayName(), "Noor Haddad");
}

TEST_F(AccountServiceTest, DeletionClearsTheCredentials)
{
    int deletions = 0;
    fake.On("DELETE", "/auth/accounts/me", [&](const ReceivedRequest&) {
        // The first request is refused with 409 and the second succeeds, so one handler covers
        // both halves of the test.
        return ++deletions == 1 ? FakeResponse::Errors(QJsonObject{{"message", "Owner of rooms"}}, 409)
                                : FakeResponse::Json(200, {});
    });
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("delete-me"), true);
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));

    EXPECT_EQ(Outcome(accounts->Delete()), "fail:Owner of rooms");
    // A refused deletion leaves the user signed in, with account and tokens untouched.
    EXPECT_TRUE(accounts->GetAccountInfo());
    EXPECT_TRUE(api->GetAuthProvider()->IsLoggedIn());

    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    // The setup has already caused native calls, so the record is emptied to compare only what the
    // successful deletion does.
    delegate->calls.clear();
    EXPECT_EQ(Outcome(accounts->Delete()), "done");
    EXPECT_FALSE(accounts->GetAccountInfo());
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
    EXPECT_EQ(changed.count(), 1);
    // As a sign-out does: the identity service's stored credentials and ours are gone.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(StoredAccessToken(), "<none>");
}

TEST_F(AccountServiceTest, SignOut)
{
    bool down = false;
    fake.On("GET", "/admin-api/auth/logout", [&](const ReceivedRequest&) {
        return down ? FakeResponse{503, "<html>", {}} : FakeResponse::Json(200, {});
    });
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("leaving"), true);
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));
    // Set by hand, so the test can show that signing out also drops a pending MFA token.
    Auth0Service::Instance()->mfaToken = "mfa-1";
    QSignalSpy changed(accounts.get(), &AccountService::AccountInfoChanged);
    // Storing the tokens above may have reached the delegate, so the record starts empty before
    // the sign-out.
    delegate->calls.clear();

    // The request goes out first and the local state is cleared after it; in the reverse order the
    // request would have no token to carry.
    EXPECT_EQ(Outcome(accounts->LogOut()), "done");
    // The service's sign-out still carried the token.
    EXPECT_EQ(fake.RequestsTo("/admin-api/auth/logout").back().Header("authorization"), "Bearer leaving");
    EXPECT_FALSE(accounts->GetAccountInfo());
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
    EXPECT_FALSE(Auth0Service::Instance()->mfaToken);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"clear"});
    EXPECT_EQ(StoredAccessToken(), "<none>");
    EXPECT_EQ(changed.count(), 1);

    // An unreachable service: the sign-out still completes here.
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));
    // From here on the handler answers 503 with a body that is not JSON.
    down = true;
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("again"), true);
    EXPECT_EQ(Outcome(accounts->LogOut()), "done");
    // One request per sign-out: the failed one was sent but not repeated.
    EXPECT_EQ(fake.RequestsTo("/admin-api/auth/logout").size(), 2u);
    EXPECT_FALSE(accounts->GetAccountInfo());
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
}

TEST_F(AccountServiceTest, CanceledSignOutStillSignsOut)
{
    // The token is only held and not stored, since this test looks at the in-memory state alone.
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("leaving"), false);
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));
    // The promise takes the place of the sign-out request, so the test decides when it is canceled
    // and when it ends.
    QPromise<void> request;
    request.start();
    auto signOut = AccountService::FinishLogOut(request.future());
    // A canceled QFuture skips ordinary then() continuations, so FinishLogOut has to handle
    // cancellation explicitly for the local sign-out to happen. It is attached before the
    // cancellation, as in a request that is still running.
    request.future().cancel();
    request.finish();
    EXPECT_EQ(Outcome(signOut), "done");
    EXPECT_FALSE(accounts->GetAccountInfo());
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
}

// The account's verified flag selects one of two routes: the service's own check, or a step-up
// that also needs an MFA token and replaces the access token.
TEST_F(AccountServiceTest, RoomMFA)
{
    // Handlers are registered under the decoded path, while the recorded target keeps the encoded
    // form that the check below compares.
    fake.On("POST", "/auth/room/r 1?x/verifyMFA", [](const ReceivedRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        return FakeResponse::Data(QJsonObject{{"isVerified", body.value("mfa_code") == "123456"}, {"roomId", "r 1?x"}});
    });
    fake.On("POST", "/auth/room/r 1?x/mfaStepUp", [](const ReceivedRequest& request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        // The step-up needs the right code together with the held MFA token; if either is wrong
        // the answer is 403.
        if (body.value("mfa_code") != "123456" || body.value("mfa_token") != "mfa-1")
            return FakeResponse::Errors(QJsonObject{{"message", "Invalid code"}}, 403);
        return FakeResponse::Data(QJsonObject{{"id_token", "id"}, {"access_token", "stepped-up"}, {"expires_in", 600}});
    });

    // An account that is not verified with the identity service: the service's own verification,
    // even with an MFA token held.
    QJsonObject unverified = kAccount;
    unverified.insert("isUserAuthVerified", false);
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(unverified));
    Auth0Service::Instance()->mfaToken = "mfa-1";
    // On this route the verdict comes from the isVerified field of a successful answer, so a wrong
    // code is not an HTTP error.
    for (const auto& [code, verified] : {std::pair{"123456", true}, std::pair{"000000", false}}) {
        auto verify = accounts->VerifyRoomMFA("r 1?x", code);
        EXPECT_EQ(Outcome(verify), verified ? "true" : "false");
    }
    const ReceivedRequest sent = fake.Requests().back();
    EXPECT_EQ(sent.target, "/auth/room/r%201%3Fx/verifyMFA");
    EXPECT_EQ(QJsonDocument::fromJson(sent.body).object().value("tracking_id").toString().toStdString(),
              api->GetTrackingID());
    EXPECT_EQ(Outcome(accounts->CheckMFAState()), "done");

    // Otherwise a step-up with the identity service's MFA token: a wrong code is false, not a failure.
    accounts->UpdateAccountInfo(AccountInfoEntity::Create(kAccount));
    // A recognisable token, so the checks can tell whether a step-up has replaced it.
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("before"), false);
    auto wrong = accounts->VerifyRoomMFA("r 1?x", "000000");
    ASSERT_EQ(Outcome(wrong), "false");
    EXPECT_FALSE(wrong.result());
    // The refused step-up must leave the current access token in place.
    EXPECT_EQ(api->GetAuthProvider()->GetAccessToken()->token, "before");

    delegate->calls.clear();
    auto right = accounts->VerifyRoomMFA("r 1?x", "123456");
    ASSERT_EQ(Outcome(right), "true");
    EXPECT_TRUE(right.result());
    // The new token goes to the native store as well as into memory; otherwise a later load could
    // bring back the old one.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"store stepped-up"});
    EXPECT_EQ(api->GetAuthProvider()->GetAccessToken()->token, "stepped-up");

    // With neither an account nor an MFA token, the call fails before any request is sent.
    Auth0Service::Instance()->mfaToken.reset();
    fake.ClearRequests();
    accounts->UpdateAccountInfo(std::nullopt);
    EXPECT_EQ(Outcome(accounts->VerifyRoomMFA("r 1?x", "123456")), "fail:MFA token unavailable.");
    EXPECT_TRUE(fake.Requests().empty());
}

// The account paths keep what an e-mail address and the sub-delimiters hold ("+", "@", ":", "=", …)
// and encode only what would end or split the segment.
TEST_F(AccountServiceTest, AccountPathSegmentsKeepAddressCharacters)
{
    // Three inputs: an ordinary address, characters that may stand in a path segment as they are,
    // and characters that would change how the path is read. The last group includes "%" itself,
    // which becomes %25 so that it cannot be taken for the start of an escape.
    const std::string address = "noor+sso@example.test";
    const std::string delimiters = "a!$&'()*+,;=:@b";
    const std::string splitting = "a/b?c#d%e f";
    struct Case {
        const char* what;
        // The calls capture the strings above by reference, so they must run while this test is
        // active.
        std::function<void()> call;
        QByteArray target;
    };
    // The targets are the exact text on the wire: "a/b?c#d%e f" becomes a%2Fb%3Fc%23d%25e%20f,
    // while the plus sign and "@" stay. A segment of ".." is sent as an empty one, which gives
    // "alerts//dismiss" and does not climb to the parent path.
    const std::vector<Case> cases = {
        {"legacy authorisation, an address", [&] { api->LegacySSOAuthorizationRequest(address, "s"); },
         "/admin-api/auth/login/noor+sso@example.test"},
        {"legacy authorisation, splitting characters", [&] { api->LegacySSOAuthorizationRequest(splitting, "s"); },
         "/admin-api/auth/login/a%2Fb%3Fc%23d%25e%20f"},
        {"device login", [&] { api->LegacySSOLogin(delimiters, "v"); },
         "/admin-api/auth/login/device/a!$&'()*+,;=:@b"},
        {"room verification", [&] { api->VerifyRoomMFA(delimiters, "1"); }, "/auth/room/a!$&'()*+,;=:@b/verifyMFA"},
        {"room step-up", [&] { api->StepUpAuthForRoomMFA(splitting, "1", "t"); },
         "/auth/room/a%2Fb%3Fc%23d%25e%20f/mfaStepUp"},
        {"alert dismissal", [&] { api->DismissAlert(delimiters); }, "/admin-api/api/alerts/a!$&'()*+,;=:@b/dismiss"},
        {"alert dismissal, a parent segment", [&] { api->DismissAlert(".."); }, "/admin-api/api/alerts//dismiss"},
    };
    for (const Case& c : cases) {
        // Without this, front() would keep returning the request of the first row.
        fake.ClearRequests();
        c.call();
        // The futures are ignored, as only the target matters here, so the test waits for the
        // request itself. The assertion is fatal because front() needs at least one entry.
        ASSERT_TRUE(fake.WaitForRequests(1)) << c.what;
        EXPECT_EQ(fake.Requests().front().target.toStdString(), c.target.toStdString()) << c.what;
    }
}
