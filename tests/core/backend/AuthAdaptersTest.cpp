#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "backend/AuthRequestAdapter.h"
#include "backend/AuthResponseAdapter.h"
#include "backend/BackendAPIService.h"
#include "backend/DAMAPIService.h"
#include "backend/SeparateClient.h"
#include "backend/Sidecar.h"
#include "backend/transport/Client.h"
#include "backend/transport/Exception.h"
#include "backend/transport/RefreshTokenResponseAdapter.h"
#include "config/Configuration.h"
#include "support/FakeService.h"

using namespace Halvoren;
using namespace Halvoren::Backend;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;

namespace {

class AuthAdaptersTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        info.hostname = "127.0.0.1";
        info.port = service.PortText();
        info.userAgent = "Halvoren Studio/0.1 (Linux)";
        info.trackingId = "1b4e28ba-2d11-4b1f-8a25-7b0e5f4f9c10";
        jar = new QNetworkCookieJar(client.GetNetworkManager().get());
        client.GetNetworkManager()->setCookieJar(jar);
    }

    void UseRequestAdapter(std::optional<AuthToken> token, bool withTrackingId = true)
    {
        auto connection = info;
        if (!withTrackingId)
            connection.trackingId.clear();
        requestAdapter = std::make_shared<AuthRequestAdapter>(token, QPointer<QNetworkCookieJar>(jar), connection);
        client.SetRequestAdapter(requestAdapter);
    }

    ReceivedRequest Send(const std::string& path = "/admin-api/api/rooms") { return SendTo(service, service.BaseUrl() + path); }

    ReceivedRequest SendTo(Halvoren::Test::FakeService& server, const std::string& url)
    {
        const size_t before = server.Requests().size();
        auto future = client.Get(url, {}, {});
        EXPECT_TRUE(WaitFor([&] { return future.isFinished(); }));
        EXPECT_EQ(server.Requests().size(), before + 1);
        return server.Requests().back();
    }

    static std::vector<QByteArray> CookieNames(const ReceivedRequest& request)
    {
        std::vector<QByteArray> names;
        for (const auto& cookie : request.Cookies())
            names.push_back(cookie.name());
        return names;
    }

    Halvoren::Test::FakeService service;
    HTTP::Client client;
    QNetworkCookieJar* jar = nullptr;
    Configuration::ConnectionInfo info;
    std::shared_ptr<AuthRequestAdapter> requestAdapter;
};

} // namespace

TEST_F(AuthAdaptersTest, FixedHeadersTrackingCookieAndToken)
{
    UseRequestAdapter(std::nullopt, false);
    ReceivedRequest plain = Send();
    EXPECT_EQ(plain.Header("accept-version"), "2");
    EXPECT_EQ(plain.Header("content-type"), "application/json;charset=UTF-8");
    EXPECT_EQ(plain.Header("user-agent"), "Halvoren Studio/0.1 (Linux)");
    EXPECT_TRUE(plain.Header("cookie").isEmpty());
    EXPECT_TRUE(plain.Header("authorization").isEmpty());

    UseRequestAdapter(AuthToken{AuthTokenType::Bearer, "bearer-1"});
    ReceivedRequest bearer = Send();
    EXPECT_EQ(bearer.Header("authorization"), "Bearer bearer-1");
    EXPECT_EQ(CookieNames(bearer), std::vector<QByteArray>{"trackingId"});
    EXPECT_EQ(bearer.Cookie("trackingId"), QByteArray(info.trackingId.c_str()));

    requestAdapter->SetToken(AuthToken{AuthTokenType::Cookie, "cookie-1"});
    ReceivedRequest cookie = Send("/auth/accounts/me");
    EXPECT_TRUE(cookie.Header("authorization").isEmpty());
    EXPECT_EQ(cookie.Cookie("__Host-jwt"), QByteArray("cookie-1"));

    // Empty token text: nothing to send.
    requestAdapter->SetToken(AuthToken{AuthTokenType::Bearer, ""});
    ReceivedRequest empty = Send();
    EXPECT_TRUE(empty.Header("authorization").isEmpty());

    // Adapting one request twice (first send, then retry) leaves one header with the later token.
    QNetworkRequest request(QUrl(QString::fromStdString(service.BaseUrl() + "/x")));
    requestAdapter->SetToken(AuthToken{AuthTokenType::Bearer, "first"});
    requestAdapter->Adapt(request);
    requestAdapter->SetToken(AuthToken{AuthTokenType::Bearer, "second"});
    requestAdapter->Adapt(request);
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer second");

    // Without its jar the adapter leaves requests as they are.
    QNetworkRequest untouched(QUrl("https://127.0.0.1/x"));
    AuthRequestAdapter orphan(AuthToken{AuthTokenType::Bearer, "t"}, nullptr, info);
    orphan.Adapt(untouched);
    EXPECT_TRUE(untouched.rawHeaderList().isEmpty());
}

// A changed token used to leave the old "__Host-jwt" cookie in the jar, which kept going out.
TEST_F(AuthAdaptersTest, SessionCookieFollowsTheToken)
{
    UseRequestAdapter(AuthToken{AuthTokenType::Cookie, "guest-1"});
    EXPECT_EQ(Send("/auth/accounts/me").Cookie("__Host-jwt"), QByteArray("guest-1"));

    // The service set its own copy of the session cookie meanwhile.
    service.On("GET", "/auth/login", [](const ReceivedRequest&) {
        return FakeResponse{200, "{}", {{"Set-Cookie", "__Host-jwt=service-set; Path=/; Secure; HttpOnly"}}};
    });
    Send("/auth/login");

    requestAdapter->SetToken(AuthToken{AuthTokenType::Cookie, "guest-2"});
    for (const char* path : {"/auth/accounts/me", "/admin-api/api/rooms/1/features"}) {
        ReceivedRequest request = Send(path);
        const auto names = CookieNames(request);
        EXPECT_EQ(std::count(names.begin(), names.end(), QByteArray("__Host-jwt")), 1) << path;
        EXPECT_EQ(request.Cookie("__Host-jwt"), QByteArray("guest-2")) << path;
    }

    // Signed out: no session cookie goes out any more.
    requestAdapter->SetToken(std::nullopt);
    ReceivedRequest signedOut = Send("/auth/accounts/me");
    EXPECT_FALSE(signedOut.Cookie("__Host-jwt"));
    EXPECT_TRUE(signedOut.Cookie("trackingId"));
}

// The adapter used to put the token on every request, wherever it went.
TEST_F(AuthAdaptersTest, TokenGoesOnlyToTheServiceItWasObtainedFor)
{
    Halvoren::Test::FakeService otherPort;
    for (const AuthToken& token : {AuthToken{AuthTokenType::Bearer, "bearer-1"}, AuthToken{AuthTokenType::Cookie, "cookie-1"}}) {
        SCOPED_TRACE(token.token);
        UseRequestAdapter(token);
        const ReceivedRequest own = Send("/auth/accounts/me");
        EXPECT_TRUE(own.Header("authorization") == "Bearer bearer-1" || own.Cookie("__Host-jwt") == "cookie-1");
        struct Elsewhere {
            const char* name;
            Halvoren::Test::FakeService& server;
            std::string url;
        };
        const Elsewhere cases[] = {
            {"another port", otherPort, otherPort.BaseUrl() + "/auth/accounts/me"},
            {"another name for the host", service, service.BaseUrl("localhost") + "/auth/accounts/me"},
        };
        for (const auto& [name, server, url] : cases) {
            const ReceivedRequest request = SendTo(server, url);
            EXPECT_TRUE(request.Header("authorization").isEmpty()) << name;
            EXPECT_FALSE(request.Cookie("__Host-jwt")) << name;
            EXPECT_EQ(request.Header("user-agent"), "Halvoren Studio/0.1 (Linux)") << name;
        }
        // Nor over plain HTTP to the service's own host and port.
        QNetworkRequest plain(QUrl(QString::fromStdString("http://127.0.0.1:" + info.port + "/auth/accounts/me")));
        requestAdapter->Adapt(plain);
        EXPECT_FALSE(plain.hasRawHeader("Authorization"));
        const auto cookies = QNetworkCookie::parseCookies(plain.rawHeader("Cookie"));
        EXPECT_TRUE(std::none_of(cookies.begin(), cookies.end(),
                                 [](const QNetworkCookie& cookie) { return cookie.name() == AuthToken::kCookieName; }));
    }
}

// A sidecar's own client carries the token to the sidecar's address as the service named it (another
// port of the loopback development service here), and to nothing else: not to another port, not to
// an address that is not one of the service's hosts, whatever a later token.
TEST_F(AuthAdaptersTest, ASidecarsClientTakesTheTokenToTheSidecarAlone)
{
    Configuration::SetPropertyString("HostServer", info.hostname);
    Configuration::SetPropertyString("HostPort", info.port);
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    Halvoren::Test::FakeService sidecar;
    Halvoren::Test::FakeService elsewhere;
    for (auto* server : {&sidecar, &elsewhere})
        server->SetFallback([](const ReceivedRequest&) { return FakeResponse {200, R"({"data":{}})", {}}; });
    const auto carried = [](const ReceivedRequest& request, const AuthToken& token) {
        return token.type == AuthTokenType::Bearer ? request.Header("authorization") == "Bearer " + QByteArray::fromStdString(token.token)
                                                   : request.Cookie("__Host-jwt") == QByteArray::fromStdString(token.token);
    };
    const auto sent = [](Halvoren::Test::FakeService& server, const std::string& path) {
        const QString wanted = QString::fromStdString(path);
        EXPECT_TRUE(WaitFor([&] { return !server.RequestsTo(wanted).empty(); })) << path;
        return server.RequestsTo(wanted).empty() ? ReceivedRequest() : server.RequestsTo(wanted).back();
    };
    struct Case {
        const char* name;
        std::string named; // the sidecar's address as the service gave it
        Halvoren::Test::FakeService& server;
        std::string sentTo;
        bool token;
    };
    const std::vector<Case> cases = {
        {"the sidecar", sidecar.BaseUrl(), sidecar, sidecar.BaseUrl(), true},
        {"the sidecar, its address with a path", sidecar.BaseUrl() + "/api/v1/", sidecar, sidecar.BaseUrl(), true},
        {"another port than the sidecar's", sidecar.BaseUrl(), elsewhere, elsewhere.BaseUrl(), false},
        {"a sidecar named by a host that is not the service's", sidecar.BaseUrl("localhost"), sidecar,
         sidecar.BaseUrl("localhost"), false},
    };
    for (const AuthToken& token : {AuthToken {AuthTokenType::Bearer, "bearer-1"}, AuthToken {AuthTokenType::Cookie, "cookie-1"}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + token.token);
            const auto client = MakeSeparateClient(token, c.named);
            const std::string path = "/case-" + std::to_string(&c - cases.data());
            client->Get(c.sentTo + path, {}, {});
            const ReceivedRequest first = sent(c.server, path);
            EXPECT_EQ(carried(first, token), c.token);
            EXPECT_EQ(first.Header("user-agent"),
                      QByteArray::fromStdString(Backend::BackendAPIService::Instance()->GetConnectionInfo().userAgent));
            // A token handed over later goes no further than the first.
            const AuthToken renewed {token.type, token.token + "-renewed"};
            std::dynamic_pointer_cast<AuthRequestAdapter>(client->GetRequestAdapter())->SetToken(renewed);
            client->Get(c.sentTo + path + "-renewed", {}, {});
            EXPECT_EQ(carried(sent(c.server, path + "-renewed"), renewed), c.token);
            c.server.ClearRequests();
        }
    }

    // The clients of the remote-application and asset sidecars themselves.
    const AuthToken token {AuthTokenType::Bearer, "sidecar-token"};
    Sidecar remoteApp(Sidecar::Params {"app-1", "owner-1", "room-1", sidecar.BaseUrl(), "", token});
    remoteApp.PostWithToken("/apps/stop", "{}");
    EXPECT_TRUE(carried(sent(sidecar, "/apps/stop"), token));
    DAMAPIService assets(token, sidecar.BaseUrl() + "/");
    assets.GetFileInfo("stream-1");
    EXPECT_TRUE(carried(sent(sidecar, "/streams/stream-1"), token));
}

// A client on an access manager of its own (the sidecars' and the asset services') used to follow
// a redirect to another host with the raw Authorization and Cookie headers of the first request.
TEST_F(AuthAdaptersTest, NoClientFollowsARedirectWithTheToken)
{
    Configuration::SetPropertyString("HostServer", info.hostname);
    Configuration::SetPropertyString("HostPort", info.port);
    Backend::BackendAPIService::Instance()->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
    Halvoren::Test::FakeService elsewhere;
    elsewhere.SetFallback([](const ReceivedRequest&) { return FakeResponse{200, "{}", {}}; });
    struct Target {
        const char* name;
        std::string url;
    };
    const Target targets[] = {
        {"another port", elsewhere.BaseUrl() + "/taken"},
        {"another host", service.BaseUrl("localhost") + "/taken"},
    };
    const int statuses[] = {302, 307, 308};
    int redirectStatus = 0;
    std::string redirectTo;
    service.On("GET", "/moved", [&](const ReceivedRequest&) {
        return FakeResponse{redirectStatus, {}, {{"Location", QByteArray::fromStdString(redirectTo)}}};
    });
    for (const AuthToken& token : {AuthToken{AuthTokenType::Bearer, "bearer-1"}, AuthToken{AuthTokenType::Cookie, "cookie-1"}}) {
        const std::shared_ptr<HTTP::Client> separate = MakeSeparateClient(token, service.BaseUrl());
        HTTP::Client ownManager(std::make_shared<QNetworkAccessManager>());
        auto* ownJar = new QNetworkCookieJar(ownManager.GetNetworkManager().get());
        ownManager.GetNetworkManager()->setCookieJar(ownJar);
        ownManager.SetRequestAdapter(std::make_shared<AuthRequestAdapter>(token, QPointer<QNetworkCookieJar>(ownJar), info));
        const std::pair<const char*, HTTP::Client*> clients[] = {{"a sidecar's client", separate.get()},
                                                                  {"a client on its own manager", &ownManager}};
        for (const auto& [clientName, client] : clients) {
            for (const Target& target : targets) {
                for (const int status : statuses) {
                    SCOPED_TRACE(std::string(clientName) + ", " + target.name + ", " + std::to_string(status) + ", " +
                                 token.token);
                    redirectStatus = status;
                    redirectTo = target.url;
                    service.ClearRequests();
                    elsewhere.ClearRequests();
                    auto future = client->Get(service.BaseUrl() + "/moved", {}, {});
                    ASSERT_TRUE(WaitFor([&] { return future.isFinished(); }));
                    ASSERT_EQ(service.RequestsTo("/moved").size(), 1u);
                    const ReceivedRequest first = service.RequestsTo("/moved").front();
                    EXPECT_TRUE(first.Header("authorization") == "Bearer bearer-1" || first.Cookie("__Host-jwt") == "cookie-1");
                    EXPECT_EQ(future.result().status, status) << "the redirect reaches the caller as it is";
                    QCoreApplication::processEvents();
                    std::vector<ReceivedRequest> followed = elsewhere.Requests();
                    for (const auto& request : service.RequestsTo("/taken"))
                        followed.push_back(request);
                    for (const ReceivedRequest& request : followed) {
                        EXPECT_TRUE(request.Header("authorization").isEmpty());
                        EXPECT_FALSE(request.Cookie("__Host-jwt"));
                    }
                }
            }
        }
    }
}

TEST_F(AuthAdaptersTest, ResponseAdapterScreensRefusals)
{
    UseRequestAdapter(AuthToken{AuthTokenType::Bearer, "t"});
    auto responseAdapter = std::make_shared<AuthResponseAdapter>();
    client.SetResponseAdapter(responseAdapter);
    QSignalSpy forceUpdate(responseAdapter.get(), &AuthResponseAdapter::ForceUpdate);
    QSignalSpy expired(responseAdapter.get(), &AuthResponseAdapter::CredentialsExpired);

    struct Case {
        int status;
        QByteArray body;
        bool refreshInstalled;
        std::string failure; // empty: the reply passes with its body
        int forceUpdates;
        int expiries;
        int refreshes;
    };
    const std::vector<Case> cases = {
        {403, "forbidden", true, "", 0, 0, 0},
        {404, "missing", true, "", 0, 0, 0},
        {500, "broken", true, "", 0, 0, 0},
        {401, "Invalid user agent", true, "Force update required.", 1, 0, 0},
        {401, "{\"errors\":{\"message\":\"Invalid user agent: 0.1\"}}", false, "Force update required.", 1, 0, 0},
        {401, "invalid user agent", false, "Credentials expired.", 0, 1, 0},
        {401, "{}", false, "Credentials expired.", 0, 1, 0},
        {401, "{}", true, "", 0, 0, 1},
    };
    for (const auto& c : cases) {
        service.SetFallback([&](const ReceivedRequest&) { return FakeResponse{c.status, c.body, {}}; });
        int refreshes = 0;
        if (c.refreshInstalled) {
            responseAdapter->SetRefreshTokenResponseAdapter(std::make_shared<HTTP::RefreshTokenResponseAdapter>(
                requestAdapter, [&] {
                    ++refreshes;
                    return QtFuture::makeReadyFuture(false);
                }));
        } else {
            responseAdapter->SetRefreshTokenResponseAdapter(nullptr);
        }
        forceUpdate.clear();
        expired.clear();
        auto future = client.Get(service.BaseUrl() + "/x", {}, {});
        ASSERT_TRUE(WaitFor([&] { return future.isFinished(); }));
        const std::string label = std::to_string(c.status) + " " + c.body.toStdString();
        if (c.failure.empty()) {
            EXPECT_EQ(future.result().status, c.status) << label;
            if (c.status != 401) {
                EXPECT_EQ(future.result().body, c.body) << label;
            }
        } else {
            try {
                future.waitForFinished();
                ADD_FAILURE() << "expected a failure: " << label;
            } catch (const HTTP::Exception& e) {
                EXPECT_EQ(e.GetDescription(), c.failure) << label;
                EXPECT_EQ(e.GetCode(), "401") << label;
                EXPECT_EQ(e.GetHttpStatusCode(), 401) << label;
            }
        }
        EXPECT_EQ(forceUpdate.size(), c.forceUpdates) << label;
        EXPECT_EQ(expired.size(), c.expiries) << label;
        EXPECT_EQ(refreshes, c.refreshes) << label;
    }
}
