#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {

// How a call ended: "ok", "canceled", "pending", "code|description|status" of a backend failure, or
// the text of any other exception.
template <typename T>
std::string Describe(QFuture<T> future)
{
    if (!WaitFor([&] { return future.isFinished(); }))
        return "pending";
    try {
        future.waitForFinished();
        return future.isCanceled() ? "canceled" : "ok";
    } catch (const HTTP::Exception& error) {
        return error.GetCode() + "|" + error.GetDescription() + "|" + std::to_string(error.GetHttpStatusCode());
    } catch (const std::exception& error) {
        return error.what();
    }
}

template <typename T>
T Value(QFuture<T> future)
{
    EXPECT_EQ(Describe(future), "ok");
    return future.result();
}

// The process's backend service pointed at a fake of the service on loopback, signed out; every
// request the fake has no route for gets `reply`.
class FakeServiceFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake.PortText());
        api = Backend::BackendAPIService::Instance();
        api->GetAuthProvider()->Reset();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        fake.SetFallback([this](const ReceivedRequest&) { return reply; });
    }

    void Answer(const FakeResponse& next) { reply = next; }

    // The one request the fake received since the last call.
    ReceivedRequest TakeRequest()
    {
        EXPECT_TRUE(fake.WaitForRequests(1));
        EXPECT_EQ(fake.Requests().size(), 1u);
        ReceivedRequest request = fake.Requests().empty() ? ReceivedRequest{} : fake.Requests().back();
        fake.ClearRequests();
        return request;
    }

    FakeService fake;
    std::shared_ptr<Backend::BackendAPIService> api;
    FakeResponse reply{200, {}, {}};
};

// The failure texts of the reply kinds every endpoint meets.
inline std::string UnknownContent(int status)
{
    return "|Unknown content|" + std::to_string(status);
}

} // namespace Halvoren::Test
