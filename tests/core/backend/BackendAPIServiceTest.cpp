#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "backend/Auth0Service.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"
#include "backend/transport/ResponseAdapter.h"
#include "config/Configuration.h"
#include "diagnostics/Diagnostics.h"
#include "support/FakeService.h"
#include "ScriptedAuth0Delegate.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::MakeCredentials;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;

namespace {

const FakeResponse kRefusal{401, "{\"errors\":{\"message\":\"jwt expired\"}}", {}};

struct Named {
    std::string name;
    static std::optional<Named> Create(const QJsonObject& object)
    {
        if (object.isEmpty())
            return std::nullopt;
        return Named{object.value("name").toString().toStdString()};
    }
};

// One process runs every case (inside its private keyring), so each starts from the configured
// fake host, signed out, with a fresh cookie jar.
class BackendAPIServiceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake.PortText());
        api = BackendAPIService::Instance();
        api->GetAuthProvider()->Reset();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        Auth0Service::Instance()->SetDelegate(delegate);
        // The rooms resource accepts only the token "new".
        fake.On("", "/admin-api/api/rooms", [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            if (request.Header("authorization") != "Bearer " + accepted)
                return kRefusal;
            return FakeResponse::Data(QJsonObject{{"name", QString(request.method + " " + request.body)}});
        });
    }

    void SignIn(const std::string& token) { api->GetAuthProvider()->SetAuthTokens(MakeCredentials(token), false); }

    template <typename T>
    bool Finish(const QFuture<T>& future, int timeoutMs = 5000)
    {
        return WaitFor([&] { return future.isFinished(); }, timeoutMs);
    }

    ReceivedRequest SendGet(const std::string& url) { return SendTo(fake, url); }

    // A request the fake holds unanswered, with the token of its sending, until AnswerStalled.
    QFuture<HTTP::Response> SendHeld()
    {
        fake.On("GET", "/admin-api/api/rooms/held",
                [](const ReceivedRequest&) -> std::optional<FakeResponse> { return std::nullopt; });
        auto future = api->GetHttpClient()->Get(api->GetAdminApiUrl("rooms/held"), {}, {});
        EXPECT_TRUE(WaitFor([&] { return fake.StalledCount() == 1; }));
        return future;
    }

    ReceivedRequest SendTo(Halvoren::Test::FakeService& server, const std::string& url)
    {
        const size_t before = server.Requests().size();
        auto future = api->GetHttpClient()->Get(url, {}, {});
        EXPECT_TRUE(Finish(future));
        EXPECT_EQ(server.Requests().size(), before + 1);
        return server.Requests().back();
    }

    Halvoren::Test::FakeService fake;
    std::shared_ptr<BackendAPIService> api;
    std::shared_ptr<Halvoren::Test::ScriptedAuth0Delegate> delegate = std::make_shared<Halvoren::Test::ScriptedAuth0Delegate>();
    QByteArray accepted = "new";
};

} // namespace

TEST_F(BackendAPIServiceTest, UrlBuilders)
{
    BackendAPIService local;
    auto info = local.GetConnectionInfo();
    info.hostname = "api.example.test";
    info.port = "443";
    local.SaveConnectionInfo(info, true);
    EXPECT_EQ(local.GetAuthUrl("accounts/me"), "https://api.example.test:443/auth/accounts/me");
    EXPECT_EQ(local.GetAuthUrl("/accounts/me"), "https://api.example.test:443/auth//accounts/me");
    EXPECT_EQ(local.GetAdminApiUrl("rooms"), "https://api.example.test:443/admin-api/api/rooms");
    EXPECT_EQ(local.GetAdminApiAuthUrl("logout"), "https://api.example.test:443/admin-api/auth/logout");
    EXPECT_EQ(local.GetModerationApiUrl("devices"), "https://api.example.test:443/moderation/devices");
    EXPECT_EQ(local.GetIntegrationsApiUrl(DAMIntegrationType::FrameIO, "projects"),
              "https://api.example.test:443/admin-api/api/integrations/frameio/projects");
    EXPECT_EQ(local.GetIntegrationsApiUrl(DAMIntegrationType::Box, "projects"),
              "https://api.example.test:443/admin-api/api/integrations/box/projects");
}

TEST_F(BackendAPIServiceTest, ConnectionInfoStates)
{
    BackendAPIService local;
    EXPECT_EQ(local.GetHostname(), "127.0.0.1");
    auto other = local.GetConnectionInfo();
    other.hostname = "room.staging.halvoren.studio";

    local.SaveConnectionInfo(other, true);
    EXPECT_TRUE(local.IsTemporaryConnectionInfo());
    EXPECT_EQ(Configuration::GetPropertyString("HostServer", ""), "127.0.0.1");
    EXPECT_EQ(Auth0Service::Instance()->domain, "login-staging.halvoren.studio");

    // A reload goes back to the configured host; the flag stays.
    local.ReloadConnectionConfig();
    EXPECT_EQ(local.GetHostname(), "127.0.0.1");
    EXPECT_TRUE(local.IsTemporaryConnectionInfo());

    local.SaveConnectionInfo(other, false);
    EXPECT_FALSE(local.IsTemporaryConnectionInfo());
    EXPECT_EQ(Configuration::GetPropertyString("HostServer", ""), "room.staging.halvoren.studio");

    auto overriding = other;
    overriding.hostname = "key.dev.halvoren.studio";
    overriding.port = "8443";
    local.OverrideConnectionInfo(overriding);
    local.ReloadConnectionConfig();
    EXPECT_EQ(local.GetHostname(), "key.dev.halvoren.studio");
    EXPECT_EQ(local.GetPort(), "8443");
    EXPECT_EQ(Configuration::GetPropertyString("HostServer", ""), "room.staging.halvoren.studio");
    Configuration::SetPropertyString("HostServer", "127.0.0.1");
}

TEST_F(BackendAPIServiceTest, RequestsCarryServiceHeadersAndToken)
{
    ReceivedRequest first = SendGet(api->GetAdminApiUrl("features"));
    EXPECT_EQ(first.Header("user-agent"), QByteArray::fromStdString(Diagnostics::GetUserAgent()));
    EXPECT_EQ(first.Header("accept-version"), "2");
    EXPECT_EQ(first.Cookie("trackingId"), QByteArray::fromStdString(api->GetTrackingID()));
    EXPECT_TRUE(first.Header("authorization").isEmpty());

    SignIn("token-a");
    auto adapter = api->GetHttpClient()->GetResponseAdapter();
    ASSERT_TRUE(adapter);
    EXPECT_EQ(SendGet(api->GetAdminApiUrl("features")).Header("authorization"), "Bearer token-a");

    // A second token only changes the request adapter's token.
    SignIn("token-b");
    EXPECT_EQ(api->GetHttpClient()->GetResponseAdapter(), adapter);
    EXPECT_EQ(SendGet(api->GetAdminApiUrl("features")).Header("authorization"), "Bearer token-b");

    // Signed out and in again: a new chain.
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
    EXPECT_FALSE(api->GetHttpClient()->GetResponseAdapter());
    SignIn("token-c");
    EXPECT_NE(api->GetHttpClient()->GetResponseAdapter(), adapter);

    // A fresh connection configuration forgets every cookie the service set.
    fake.On("GET", "/auth/session", [](const ReceivedRequest&) {
        return FakeResponse{200, "{}", {{"Set-Cookie", "session=abc; Path=/; Secure"}}};
    });
    SendGet(api->GetAuthUrl("session"));
    EXPECT_EQ(SendGet(api->GetAdminApiUrl("features")).Cookie("session"), QByteArray("abc"));
    api->ReloadConnectionConfig();
    EXPECT_FALSE(SendGet(api->GetAdminApiUrl("features")).Cookie("session"));
}

TEST_F(BackendAPIServiceTest, ThreeRefusalsShareOneRenewal)
{
    SignIn("old");
    delegate->calls.clear();
    auto client = api->GetHttpClient();
    const std::string url = api->GetAdminApiUrl("rooms");
    std::vector<QFuture<Named>> calls = {
        client->Get(url, {}, {}).then(QtFuture::Launch::Sync, Parse<Named>),
        client->Post(url, {}, "{\"a\":1}").then(QtFuture::Launch::Sync, Parse<Named>),
        client->Patch(url, {}, "{\"b\":2}").then(QtFuture::Launch::Sync, Parse<Named>),
    };
    ASSERT_TRUE(fake.WaitForRequests(3));
    QTest::qWait(300); // let all three refusals reach the waiting renewal
    ASSERT_EQ(delegate->calls, std::vector<std::string>{
        "renew refresh-token halvoren-apis openid profile email offline_access"});
    Auth0Service::Instance()->CredentialsReceived(MakeCredentials("new"));

    const std::vector<std::string> expected = {"GET ", "POST {\"a\":1}", "PATCH {\"b\":2}"};
    for (size_t i = 0; i < calls.size(); ++i) {
        ASSERT_TRUE(Finish(calls[i]));
        EXPECT_EQ(calls[i].result().name, expected[i]);
    }
    EXPECT_EQ(delegate->calls.size(), 1u);
    ASSERT_EQ(fake.Requests().size(), 6u);
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(fake.Requests()[i].Header("authorization"), "Bearer new");
}

TEST_F(BackendAPIServiceTest, FailedRenewalExpiresCredentialsOnce)
{
    SignIn("old");
    QSignalSpy expired(api.get(), &BackendAPIService::CredentialsExpired);
    delegate->script = [](const std::string& call) {
        if (call.rfind("renew", 0) == 0)
            QTimer::singleShot(300, [] { Auth0Service::Instance()->AuthFailed("refresh token revoked"); });
    };
    auto client = api->GetHttpClient();
    std::vector<QFuture<HTTP::Response>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(client->Get(api->GetAdminApiUrl("rooms"), {}, {}));
    for (auto& call : calls) {
        ASSERT_TRUE(Finish(call));
        EXPECT_EQ(call.result().status, 401);
    }
    EXPECT_EQ(expired.size(), 1);
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
    EXPECT_EQ(fake.Requests().size(), 3u);
    delegate->script = nullptr;

    // Without a refresh token the renewal fails at once, with the same outcome.
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("old", "id", std::nullopt), false);
    expired.clear();
    auto refused = client->Get(api->GetAdminApiUrl("rooms"), {}, {});
    ASSERT_TRUE(Finish(refused));
    EXPECT_EQ(refused.result().status, 401);
    EXPECT_EQ(expired.size(), 1);
}

// How a renewal ends decides the session: a refusal by the identity service ends it and erases the
// stored token; a service that could not be reached (or failed on its own side) says nothing against
// the credentials, so the session and its stored token stay, and the next refusal renews again.
struct RenewalEnd {
    const char* name;
    void (*answer)();
    bool signedOut;
};

class RenewalEnds : public BackendAPIServiceTest, public testing::WithParamInterface<RenewalEnd> {};

TEST_P(RenewalEnds, DecideWhetherTheSessionAndItsStoredTokenStay)
{
    api->GetAuthProvider()->SetAuthTokens(MakeCredentials("old"), true);
    ASSERT_FALSE(Configuration::GetPropertyString("AccessToken", {}).empty());
    QSignalSpy expired(api.get(), &BackendAPIService::CredentialsExpired);
    delegate->calls.clear();
    auto client = api->GetHttpClient();
    // Three requests wait for the one renewal; however it ends, each gets its own 401 back.
    std::vector<QFuture<HTTP::Response>> refused;
    for (int i = 0; i < 3; ++i)
        refused.push_back(client->Get(api->GetAdminApiUrl("rooms"), {}, {{"n", std::to_string(i)}}));
    ASSERT_TRUE(fake.WaitForRequests(3));
    QTest::qWait(300); // let all three refusals reach the waiting renewal
    ASSERT_EQ(delegate->calls.size(), 1u);
    GetParam().answer();
    for (size_t i = 0; i < refused.size(); ++i) {
        ASSERT_TRUE(Finish(refused[i])) << i;
        EXPECT_EQ(refused[i].result().status, 401) << i;
    }
    EXPECT_EQ(fake.Requests().size(), 3u) << "a refused request went out again";
    EXPECT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(expired.size(), GetParam().signedOut ? 1 : 0);
    EXPECT_EQ(api->GetAuthProvider()->IsLoggedIn(), !GetParam().signedOut);
    // What the next start would restore from our own store.
    delegate->script = [](const std::string& call) {
        if (call == "load")
            QTimer::singleShot(0, [] { Auth0Service::Instance()->CredentialsLoadFailed(); });
    };
    AuthenticationProvider restored;
    auto loaded = restored.LoadAuthTokens();
    ASSERT_TRUE(Finish(loaded));
    delegate->script = nullptr;
    EXPECT_EQ(restored.IsLoggedIn(), !GetParam().signedOut);
    if (GetParam().signedOut)
        return;

    // The service is back: the next refusal renews, and the request goes through.
    auto retried = client->Get(api->GetAdminApiUrl("rooms"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return delegate->calls.size() == 3; })) << delegate->calls.back();
    Auth0Service::Instance()->CredentialsReceived(MakeCredentials("new"));
    ASSERT_TRUE(Finish(retried));
    EXPECT_EQ(retried.result().status, 200);
    EXPECT_EQ(expired.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RenewalEnds,
    testing::Values(RenewalEnd{"refused", [] { Auth0Service::Instance()->AuthFailed("refresh token revoked"); }, true},
                    RenewalEnd{"unavailable",
                               [] { Auth0Service::Instance()->AuthUnavailable("Connection refused"); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A 401 that arrives only after the renewal has failed belongs to the session that just expired: it
// ends as a plain 401, without another renewal and without announcing the expiry a second time.
TEST_F(BackendAPIServiceTest, RefusalAfterFailedRenewalEndsQuietly)
{
    SignIn("old");
    delegate->calls.clear();
    QSignalSpy expired(api.get(), &BackendAPIService::CredentialsExpired);
    auto client = api->GetHttpClient();
    auto late = SendHeld();
    auto refused = client->Get(api->GetAdminApiUrl("rooms"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return delegate->calls.size() == 1; }));
    Auth0Service::Instance()->AuthFailed("refresh token revoked");
    ASSERT_TRUE(Finish(refused));
    EXPECT_EQ(refused.result().status, 401);
    EXPECT_EQ(expired.size(), 1);
    EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());

    fake.AnswerStalled(kRefusal);
    ASSERT_TRUE(Finish(late));
    EXPECT_EQ(late.result().status, 401);
    EXPECT_EQ(expired.size(), 1);
    EXPECT_EQ(delegate->calls.size(), 1u);
    EXPECT_EQ(fake.Requests().size(), 2u);
}

// The user signed out while a request was on its way: its 401 is no expiry to announce.
TEST_F(BackendAPIServiceTest, RefusalAfterSignOutEndsQuietly)
{
    SignIn("old");
    delegate->calls.clear();
    QSignalSpy expired(api.get(), &BackendAPIService::CredentialsExpired);
    auto late = SendHeld();
    api->GetAuthProvider()->SetAuthTokens(std::nullopt, false);

    fake.AnswerStalled(kRefusal);
    ASSERT_TRUE(Finish(late));
    EXPECT_EQ(late.result().status, 401);
    EXPECT_EQ(expired.size(), 0);
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_EQ(fake.Requests().size(), 1u);
}

TEST_F(BackendAPIServiceTest, RefusedUserAgentForcesUpdate)
{
    SignIn("old");
    QSignalSpy forceUpdate(api.get(), &BackendAPIService::ForceUpdate);
    fake.On("GET", "/auth/accounts/me", [](const ReceivedRequest&) {
        return FakeResponse::Errors(QJsonObject{{"message", "Invalid user agent"}}, 401);
    });
    auto call = api->GetHttpClient()->Get(api->GetAuthUrl("accounts/me"), {}, {});
    ASSERT_TRUE(Finish(call));
    try {
        call.waitForFinished();
        FAIL() << "expected a forced update";
    } catch (const HTTP::Exception& e) {
        EXPECT_EQ(e.GetDescription(), "Force update required.");
    }
    EXPECT_EQ(forceUpdate.size(), 1);
    EXPECT_TRUE(api->GetAuthProvider()->IsLoggedIn());
    EXPECT_TRUE(delegate->calls.empty());
}

// A host switch from a link used to keep the token, which then went with every call to that host.
// Another port is another address too; a token obtained at the new address goes only there.
TEST_F(BackendAPIServiceTest, SwitchingHostOrPortDropsTheToken)
{
    Halvoren::Test::FakeService otherPort;
    using Switch = std::function<void(const Configuration::ConnectionInfo&)>;
    const Switch temporary = [&](const auto& info) { api->SaveConnectionInfo(info, true); };
    const Switch saved = [&](const auto& info) { api->SaveConnectionInfo(info, false); };
    const Switch overriding = [&](const auto& info) { api->OverrideConnectionInfo(info); };
    const Configuration::ConnectionInfo home = api->GetConnectionInfo();
    Configuration::ConnectionInfo otherHost = home;
    otherHost.hostname = "localhost"; // the same fake, reached as another host
    Configuration::ConnectionInfo otherPortInfo = home;
    otherPortInfo.port = otherPort.PortText();

    struct Case {
        const char* name;
        Switch change;
        Configuration::ConnectionInfo to;
        Halvoren::Test::FakeService& server;
        bool cookieToken;
        std::function<void()> back;
    };
    const Case cases[] = {
        {"temporary, host", temporary, otherHost, fake, false, [&] { api->ReloadConnectionConfig(); }},
        {"temporary, port", temporary, otherPortInfo, otherPort, true, [&] { api->ReloadConnectionConfig(); }},
        {"saved, port", saved, otherPortInfo, otherPort, false, [&] { saved(home); }},
        // An override holds for the rest of the process: these come last.
        {"override, host", overriding, otherHost, fake, true, [&] { overriding(home); }},
        {"override, port", overriding, otherPortInfo, otherPort, false, [&] { overriding(home); }},
    };
    auto signIn = [&](bool cookie, const std::string& token) {
        api->GetAuthProvider()->SetAuthTokens(cookie ? MakeCredentials(token, "") : MakeCredentials(token), false);
    };
    auto carries = [](const ReceivedRequest& request, const std::string& token) {
        return request.Header("authorization") == QByteArray::fromStdString("Bearer " + token) ||
               request.Cookie("__Host-jwt") == QByteArray::fromStdString(token);
    };
    auto carriesNone = [](const ReceivedRequest& request) {
        return request.Header("authorization").isEmpty() && !request.Cookie("__Host-jwt");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(home);
        signIn(c.cookieToken, "home-token");
        // Saving the same address again keeps it.
        api->SaveConnectionInfo(api->GetConnectionInfo(), api->IsTemporaryConnectionInfo());
        EXPECT_TRUE(carries(SendGet(api->GetAdminApiUrl("features")), "home-token"));

        c.change(c.to);
        EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
        const ReceivedRequest there = SendTo(c.server, api->GetAdminApiUrl("features"));
        EXPECT_EQ(there.Header("host"), QByteArray::fromStdString(c.to.hostname + ":" + c.to.port));
        EXPECT_TRUE(carriesNone(there));

        signIn(c.cookieToken, "there-token");
        EXPECT_TRUE(carries(SendTo(c.server, api->GetAdminApiUrl("features")), "there-token"));
        EXPECT_TRUE(carriesNone(SendGet(fake.BaseUrl() + "/admin-api/api/features")));
        c.back();
        EXPECT_FALSE(api->GetAuthProvider()->IsLoggedIn());
        EXPECT_EQ(api->GetConnectionInfo().hostname + ":" + api->GetPort(), home.hostname + ":" + home.port);
    }
}

// Identifiers from links used to go into paths as they were, so "../" or "?" changed the resource.
TEST_F(BackendAPIServiceTest, PathSegmentsFromOutsideAreEscaped)
{
    const std::vector<std::pair<std::string, QByteArray>> cases = {
        {"abc-123", "/admin-api/api/rooms/abc-123/features"},
        {"../accounts/me?x=1#f", "/admin-api/api/rooms/..%2Faccounts%2Fme%3Fx%3D1%23f/features"},
        {"a b/ü", "/admin-api/api/rooms/a%20b%2F%C3%BC/features"},
        {"..", "/admin-api/api/rooms//features"},
        {".", "/admin-api/api/rooms//features"},
        {"...", "/admin-api/api/rooms/.../features"},
    };
    for (const auto& [id, target] : cases) {
        const std::string url = api->GetAdminApiUrl("rooms/" + BackendAPIService::EscapePathSegment(id) + "/features");
        EXPECT_EQ(SendGet(url).target, target) << id;
    }
}

// Endpoint calls build their addresses on any thread while the main thread may switch hosts: each
// address names one whole host and its port, never the host of one and the port of the other.
TEST_F(BackendAPIServiceTest, AddressesReadWhileHostsSwitchAreWhole)
{
    auto first = api->GetConnectionInfo();
    first.hostname = "a.test";
    first.port = "1111";
    auto second = first;
    // Long enough to live on the heap, so a torn copy shows as a mix or a bad read.
    second.hostname = "a-much-longer-host-name-that-strings-keep-on-the-heap.test";
    second.port = "22";
    const std::string firstUrl = "https://a.test:1111/auth/x";
    const std::string secondUrl = "https://" + second.hostname + ":22/auth/x";

    // One of the two before the reader starts: the fixture's own address is neither.
    api->SaveConnectionInfo(first, true);
    std::atomic<bool> done {false};
    std::atomic<int> mixed {0};
    std::thread reader([&] {
        for (int i = 0; i < 200000; ++i) {
            const std::string url = api->GetAuthUrl("x");
            const auto info = api->GetConnectionInfo();
            if ((url != firstUrl && url != secondUrl) || (info.hostname == first.hostname) != (info.port == first.port))
                ++mixed;
        }
        done = true;
    });
    for (int i = 0; !done; ++i)
        api->SaveConnectionInfo(i % 2 ? first : second, true);
    reader.join();
    EXPECT_EQ(mixed, 0);
}
