// The shell's sign-in on the GUI's behalf, against a fake identity service on loopback: the browser
// sign-in with its loopback redirect, renewal and MFA answers, and the credentials in a private keyring.
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/Auth0Service.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "platform/Keychain.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

// The fake service, the host and the token state are static because the suite shares one set of
// them and the /oauth/token handler, which captures nothing, reads them from there. A request runs
// from the GUI's callback table through the host's recorder to the shell, then to the fake
// service, and ends in the keyring.
class ShellCallbacksTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The order matters: the Qt application comes before the Qt objects, and the service
        // before the host, whose shell is given the service's address.
        GUI_CreateQtApp();
        HT::TrustTestCertificateAuthority();
        identity = new HT::FakeService();
        // The form is recorded before the answer is given, so a test that sees the answer's effect
        // also finds the request. The answer is whatever tokenAnswer holds when the request
        // arrives, so a test sets it before asking.
        identity->On("POST", "/oauth/token", [](const HT::ReceivedRequest& request) -> std::optional<HT::FakeResponse> {
            tokenRequests.push_back(QUrlQuery(QString::fromUtf8(request.body)));
            return tokenAnswer;
        });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", "9");
        // LoadConnectionInfo reads the two properties back, so they have to be set first.
        Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        host = new HT::ShellTestHost(QUrl(QString::fromStdString(identity->BaseUrl())));
        // The table is taken once the host's constructor has put its recorders in the bridge, so
        // sign-ins started by Auth0Service pass through them.
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        // Reverse of the set-up: the host, whose shell was given the service's address, goes
        // before the service, and the application goes last.
        delete host;
        delete identity;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        host->calls.clear();
        host->browserPages.clear();
        host->Shell().ClearCredentials();
        tokenRequests.clear();
        // The default answer is a complete one with a refresh token; tests of other answers
        // replace it after SetUp.
        tokenAnswer = HT::FakeResponse::Json(
            200, {{"id_token", "id-1"}, {"access_token", "access-1"}, {"expires_in", 3600}, {"refresh_token", "refresh-1"}});
    }
    static std::string Stored()
    {
        // The marker stands when the keyring gives nothing back. The result of the read is
        // dropped, so a missing item and a failed read look the same to a test.
        std::string secret = "<none>";
        Keychain::RetrieveSecret(ShellCallbacks::kCredentialsItem, secret);
        return secret;
    }
    // What the browser's visit of the redirect gets.
    static int VisitRedirect(const QUrl& url)
    {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        // The listener behind the redirect lives in this same process, so the wait has to let it
        // run; a blocking read would never be answered.
        WaitFor([&] { return reply->isFinished(); });
        // A reply without an HTTP status, as when nothing accepted the connection, reads as 0,
        // which matches none of the statuses the tests expect.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    static inline HT::FakeService* identity = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    static inline std::vector<QUrlQuery> tokenRequests;
    static inline HT::FakeResponse tokenAnswer;
};

TEST_F(ShellCallbacksTest, BrowserSignInWithALoopbackRedirectAndPKCE)
{
    // Without an address the page is asked for a sign-up and has no login_hint; the next test
    // passes an address and gets the reverse.
    QFuture<void> signIn = Backend::Auth0Service::Instance()->LogInOrSignUp(std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return !host->browserPages.empty(); }));
    const QUrl page = host->browserPages.front();
    const QUrlQuery query(page);
    EXPECT_EQ(page.path(), QStringLiteral("/authorize"));
    EXPECT_EQ(query.queryItemValue("prompt"), QStringLiteral("login"));
    EXPECT_EQ(query.queryItemValue("screen_hint"), QStringLiteral("signup"));
    EXPECT_FALSE(query.hasQueryItem("login_hint"));
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    // The address is percent-encoded inside the page's query, so it is decoded in full before it
    // is parsed as a URL of its own.
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    EXPECT_EQ(redirect.host(), QStringLiteral("127.0.0.1"));
    // A visit elsewhere on the port is no answer.
    QUrl elsewhere = redirect;
    elsewhere.setPath(QStringLiteral("/favicon.ico"));
    EXPECT_EQ(VisitRedirect(elsewhere), 404);
    QUrl answer = redirect;
    answer.setQuery(QStringLiteral("code=abc&state=") + query.queryItemValue("state"));
    EXPECT_EQ(VisitRedirect(answer), 200);
    ASSERT_TRUE(WaitFor([&] { return signIn.isFinished(); }));
    // One exchange only: the visit to /favicon.ico, answered 404, asked for no token.
    ASSERT_EQ(tokenRequests.size(), 1u);
    const QUrlQuery& exchange = tokenRequests.front();
    EXPECT_EQ(exchange.queryItemValue("grant_type"), QStringLiteral("authorization_code"));
    EXPECT_EQ(exchange.queryItemValue("code"), QStringLiteral("abc"));
    const QByteArray verifier = exchange.queryItemValue("code_verifier").toUtf8();
    // The page carries only the challenge and the token request the verifier. The challenge is the
    // SHA-256 of the verifier in base64url without padding, so 32 bytes become 43 characters, and
    // one "=" left at the end would break the match.
    EXPECT_EQ(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
              query.queryItemValue("code_challenge").toUtf8());
    // Kept in the keyring for the next start.
    EXPECT_NE(Stored().find("\"accessToken\":\"access-1\""), std::string::npos) << Stored();
    EXPECT_NE(Stored().find("\"refreshToken\":\"refresh-1\""), std::string::npos);
}

// Any program here can reach the loopback port: a request without our state used to end the sign-in.
TEST_F(ShellCallbacksTest, AStrayAnswerLeavesTheSignInRunning)
{
    HT::LogTail log;
    QFuture<void> signIn = Backend::Auth0Service::Instance()->LogInOrSignUp(std::string("noor@example.test"));
    ASSERT_TRUE(WaitFor([&] { return !host->browserPages.empty(); }));
    const QUrlQuery query(host->browserPages.front());
    EXPECT_EQ(query.queryItemValue("login_hint"), QStringLiteral("noor@example.test"));
    EXPECT_FALSE(query.hasQueryItem("screen_hint"));
    const QUrl redirect(query.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // The strays cover a missing, a forged and an empty state, with a code and with an error. An
    // error without the right state must not cancel the sign-in any more than a code may complete
    // it.
    const char* strays[] = {"", "error=access_denied", "code=abc", "code=abc&state=forged", "error=access_denied&state=forged",
                            "code=abc&state="};
    for (const char* stray : strays) {
        SCOPED_TRACE(stray);
        QUrl answer = redirect;
        answer.setQuery(QString::fromLatin1(stray));
        EXPECT_EQ(VisitRedirect(answer), 400);
        // Gives a stray that was wrongly taken the chance to finish the future before it is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(signIn.isFinished());
    }
    EXPECT_TRUE(log.Contains("Sign-in answer with a foreign state ignored"));
    EXPECT_TRUE(tokenRequests.empty());
    EXPECT_EQ(Stored(), "<none>");

    // The browser's own answer still ends it.
    QUrl answer = redirect;
    // The same redirect address is used again, so this also shows that the listener outlived six
    // refused answers.
    answer.setQuery(QStringLiteral("code=abc&state=") + query.queryItemValue("state"));
    EXPECT_EQ(VisitRedirect(answer), 200);
    ASSERT_TRUE(WaitFor([&] { return signIn.isFinished(); }));
    ASSERT_EQ(tokenRequests.size(), 1u);
    EXPECT_EQ(tokenRequests.front().queryItemValue("code"), QStringLiteral("abc"));
}

// The token request used to follow a redirect to wherever it pointed, its form (here the refresh
// token) sent again there.
TEST_F(ShellCallbacksTest, ATokenRequestFollowsNoRedirect)
{
    HT::FakeService elsewhere;
    // Any path here answers with a usable token, so a redirect that was followed would show twice:
    // as a request in this service and as credentials in the keyring.
    elsewhere.SetFallback([](const HT::ReceivedRequest&) {
        return HT::FakeResponse::Json(200, {{"access_token", "stolen"}, {"expires_in", 60}});
    });
    // Clients commonly turn a POST into a GET on 302, while 307 and 308 keep the method and the
    // body, so those two would send the form again.
    for (const int status : {302, 307, 308}) {
        SCOPED_TRACE(status);
        HT::LogTail log;
        tokenRequests.clear();
        tokenAnswer = HT::FakeResponse{status, {}, {{"Location", QByteArray::fromStdString(elsewhere.BaseUrl() + "/oauth/token")}}};
        host->Shell().RenewCredentials("refresh-0", "aud", "scope");
        // The failure stores nothing, so the log line is the sign that the request has ended; the
        // checks below would hold too early without it.
        ASSERT_TRUE(WaitFor([&] { return log.Contains("Identity request failed"); }));
        EXPECT_EQ(tokenRequests.size(), 1u);
        EXPECT_TRUE(elsewhere.Requests().empty());
        EXPECT_EQ(Stored(), "<none>");
    }
}

// A browser sign-in left open is replaced by the next one, and is answered, as cancelled: every
// sign-in the GUI asks for answers once.
TEST_F(ShellCallbacksTest, ANewSignInAnswersTheOneItReplaces)
{
    QFuture<void> first = Backend::Auth0Service::Instance()->LogInOrSignUp(std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return host->browserPages.size() == 1; }));
    // Asked of the shell directly, so no future belongs to this second sign-in; its token request
    // at the end shows that it went through.
    host->Shell().UniversalLogin("audience", "openid", std::nullopt);
    // Checks that the first future ends, not how: isFinished() is also true of one that was
    // cancelled or holds an exception.
    EXPECT_TRUE(WaitFor([&] { return first.isFinished(); }));
    // The second goes on, and its answer is taken.
    ASSERT_EQ(host->browserPages.size(), 2u);
    // The newest page is the last one, and its own redirect address and state are the ones that
    // count now.
    const QUrlQuery second(host->browserPages.back());
    QUrl answer(second.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    answer.setQuery(QStringLiteral("code=abc&state=") + second.queryItemValue("state"));
    EXPECT_EQ(VisitRedirect(answer), 200);
    EXPECT_TRUE(WaitFor([&] { return tokenRequests.size() == 1; }));
}

// One answer of the identity service and what the GUI should see of it. The name becomes part of
// the test's name, so it keeps to letters and digits.
struct RenewCase {
    const char* name;
    HT::FakeResponse answer;
    std::string outcome; // "ok", "mfa:<token>", "failed", "unavailable"
};

// For gtest this is a suite of its own, so the inherited suite set-up and tear-down run for it
// too, with a new service and host.
class ShellRenewal : public ShellCallbacksTest, public testing::WithParamInterface<RenewCase> {};

TEST_P(ShellRenewal, AnswersTheGuiAsTheIdentityServiceAnswered)
{
    HT::LogTail log;
    // Set before the renewal, since the handler copies the answer when the request arrives.
    tokenAnswer = GetParam().answer;
    host->Shell().RenewCredentials("refresh-0", "aud", "scope");
    ASSERT_TRUE(WaitFor([&] { return !tokenRequests.empty(); }));
    EXPECT_EQ(tokenRequests.front().queryItemValue("grant_type"), QStringLiteral("refresh_token"));
    EXPECT_EQ(tokenRequests.front().queryItemValue("refresh_token"), QStringLiteral("refresh-0"));
    auto auth0 = Backend::Auth0Service::Instance();
    if (GetParam().outcome == "ok") {
        // A renewal without a new refresh token keeps the one it was made with.
        ASSERT_TRUE(WaitFor([] { return Stored() != "<none>"; }));
        EXPECT_NE(Stored().find("\"refreshToken\":\"refresh-0\""), std::string::npos) << Stored();
    } else if (GetParam().outcome.rfind("mfa:", 0) == 0) {
        ASSERT_TRUE(WaitFor([&] { return auth0->mfaToken.has_value(); }));
        // substr(4) drops the "mfa:" prefix: "mfa:m-1" expects the token "m-1".
        EXPECT_EQ(*auth0->mfaToken, GetParam().outcome.substr(4));
        // The service is a singleton that outlives the case. A token left here would satisfy the
        // next MFA case's wait before its own answer came.
        auth0->mfaToken.reset();
    }
    // Lets a store that is still queued happen before the keyring is expected to be empty.
    QCoreApplication::processEvents();
    if (GetParam().outcome != "ok") {
        EXPECT_EQ(Stored(), "<none>");
    }
    // A refusal ends the credentials; a service that failed on its own side says nothing against them.
    if (GetParam().outcome == "failed" || GetParam().outcome == "unavailable") {
        ASSERT_TRUE(WaitFor([&] { return log.Contains("Identity request failed"); }));
        // Both outcomes log the failed request; exactly one of the two further lines may follow,
        // and each is checked for presence in its own case and absence in the other.
        EXPECT_EQ(log.Contains("Authentication failed"), GetParam().outcome == "failed") << log.Text();
        EXPECT_EQ(log.Contains("Identity service unavailable"), GetParam().outcome == "unavailable") << log.Text();
    }
}

// The 403 answers differ only by their error code: both MFA spellings ask for a code, while
// invalid_grant is a refusal. A bare 401 is a refusal as well, and the 502 and 503 count as the
// service's own failure, whether their body is JSON or not.
INSTANTIATE_TEST_SUITE_P(
    Answers, ShellRenewal,
    testing::Values(RenewCase{"renewed", HT::FakeResponse::Json(200, {{"access_token", "access-2"}, {"expires_in", 60}}), "ok"},
                    RenewCase{"mfaRequired", HT::FakeResponse::Json(403, {{"error", "mfa_required"}, {"mfa_token", "m-1"}}), "mfa:m-1"},
                    RenewCase{"mfaRequiredLegacyCode",
                              HT::FakeResponse::Json(403, {{"error", "a0.mfa_required"}, {"mfa_token", "m-2"}}), "mfa:m-2"},
                    RenewCase{"refused", HT::FakeResponse::Json(403, {{"error", "invalid_grant"}}), "failed"},
                    RenewCase{"refusedWithoutBody", HT::FakeResponse{401, "", {}}, "failed"},
                    RenewCase{"notJson", HT::FakeResponse{502, "<html/>", {}}, "unavailable"},
                    RenewCase{"serviceDown", HT::FakeResponse::Json(503, {{"error", "temporarily_unavailable"}}),
                              "unavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellCallbacksTest, CredentialsAreLoadedFromTheKeyringWhenThereAreAny)
{
    auto auth0 = Backend::Auth0Service::Instance();
    QFuture<bool> empty = auth0->LoadCredentials();
    // waitForFinished() blocks without running the event loop, so the end is awaited here first;
    // the call below then only rethrows what the future holds. An empty keyring is thus an
    // exception, not a false result.
    ASSERT_TRUE(WaitFor([&] { return empty.isFinished(); }));
    EXPECT_THROW(empty.waitForFinished(), std::exception);
    // The refresh token is empty, which does not keep the credentials from being loaded.
    host->Shell().StoreCredentials({"id-3", "access-3", 1900000000ull, ""});
    QFuture<bool> stored = auth0->LoadCredentials();
    ASSERT_TRUE(WaitFor([&] { return stored.isFinished(); }));
    EXPECT_TRUE(stored.result());
    host->Shell().ClearCredentials();
    EXPECT_EQ(Stored(), "<none>");
}

} // namespace
