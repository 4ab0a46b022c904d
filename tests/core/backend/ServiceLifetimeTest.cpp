// The backend's process-wide services end with the application object, not among the static
// destructors after main: their HTTP client's network thread must stop while Qt and OpenSSL are whole.
#include <cstdlib>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <gtest/gtest.h>

#include "backend/AccountService.h"
#include "backend/Auth0Service.h"
#include "backend/BackendAPIService.h"
#include "backend/transport/Client.h"
#include "support/FakeService.h"
#include "support/FutureOutcome.h"

using namespace Halvoren::Backend;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::Outcome;
using Halvoren::Test::ReceivedRequest;

TEST(ServiceLifetime, BackendServicesEndWithTheApplication)
{
    std::weak_ptr<BackendAPIService> api;
    std::weak_ptr<QNetworkAccessManager> network;
    std::weak_ptr<Auth0Service> identity;
    std::weak_ptr<AccountService> accounts;
    int argc = 1;
    char name[] = "ServiceLifetimeTest";
    char* argv[] = {name, nullptr};
    {
        QCoreApplication application(argc, argv);
        Halvoren::Test::TrustTestCertificateAuthority();
        Halvoren::Test::FakeService fake;
        fake.On("GET", "/alive", [](const ReceivedRequest&) { return FakeResponse::Json(200, {}); });
        const auto service = BackendAPIService::Instance();
        // The answered request leaves its TLS connection open in the network thread.
        ASSERT_EQ(Outcome(service->GetHttpClient()->Get(fake.BaseUrl() + "/alive", {}, {})), "done");
        api = service;
        network = service->GetHttpClient()->GetNetworkManager();
        identity = Auth0Service::Instance();
        accounts = AccountService::Instance();
    }
    EXPECT_TRUE(network.expired());
    EXPECT_TRUE(api.expired());
    EXPECT_TRUE(identity.expired());
    EXPECT_TRUE(accounts.expired());
}

// With the core loaded, starting OpenSSL as Qt's TLS backend does registers no clean-up at exit:
// that handler would free the state of threads still ending then.
TEST(ServiceLifetime, OpenSSLLeavesItsStateToTheEndOfTheProcess)
{
    // A fresh process, in which nothing has started OpenSSL but the core.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Runs after every exit handler registered later; OpenSSL refuses to start again once
            // it has cleaned up.
            std::atexit([] { std::_Exit(OPENSSL_init_crypto(0, nullptr) == 1 ? 0 : 1); });
            OPENSSL_init_ssl(0, nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}
