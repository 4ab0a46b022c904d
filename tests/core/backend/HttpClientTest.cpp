#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

#include "backend/transport/Client.h"
#include "backend/transport/Exception.h"
#include "backend/transport/HttpHelpers.h"
#include "backend/transport/RequestAdapter.h"
#include "backend/transport/ResponseAdapter.h"
#include "support/FakeService.h"

using namespace Halvoren;
using namespace Halvoren::HTTP;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::FakeService;
using Halvoren::Test::WaitFor;

namespace {

class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    template <typename T>
    static bool Finish(const QFuture<T>& future, int timeoutMs = 5000)
    {
        return WaitFor([&] { return future.isFinished(); }, timeoutMs);
    }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }

    FakeService service;
    Client client;
};

// Remembers the attributes and headers of every request it sees.
struct RecordingRequestAdapter : RequestAdapter {
    void Adapt(QNetworkRequest& request) override
    {
        bodies.push_back(request.attribute(kBodyAttribute));
        verbs.push_back(request.attribute(kVerbAttribute));
        request.setRawHeader("X-Adapted", "yes");
    }
    std::vector<QVariant> bodies;
    std::vector<QVariant> verbs;
};

// Answers every reply with a fixed failure, or hands the reply through, remembering its request.
struct ScriptedResponseAdapter : ResponseAdapter {
    QFuture<QNetworkReply*> Adapt(QNetworkReply* reply) override
    {
        ++calls;
        timeouts.push_back(reply->request().attribute(kTimeoutAttribute));
        if (failure)
            return QtFuture::makeExceptionalFuture<QNetworkReply*>(*failure);
        return QtFuture::makeReadyFuture(reply);
    }
    int calls = 0;
    std::vector<QVariant> timeouts;
    std::optional<Exception> failure;
};

} // namespace

TEST_F(HttpClientTest, SendsVerbsBodiesQueriesAndHeaders)
{
    auto adapter = std::make_shared<RecordingRequestAdapter>();
    client.SetRequestAdapter(adapter);
    service.SetFallback([](const Halvoren::Test::ReceivedRequest&) { return FakeResponse{200, "ok", {{"X-Reply", "1"}}}; });

    struct Case {
        QFuture<Response> future;
        QByteArray method;
        QByteArray target;
        QByteArray body;
        bool bodyAttribute;
    };
    std::vector<Case> cases;
    cases.push_back({client.Get(Url("/get?dropped=1"), {{"X-H", "v"}}, {{"b", "2"}, {"a", "1 2"}}), "GET",
                     "/get?a=1%202&b=2", "", false});
    cases.push_back({client.Get(Url("/plain?dropped=1"), {}, {}), "GET", "/plain", "", false});
    cases.push_back({client.Post(Url("/post"), {}, QByteArray()), "POST", "/post", "", true});
    cases.push_back({client.Patch(Url("/patch"), {}, "{\"a\":1}"), "PATCH", "/patch", "{\"a\":1}", true});
    cases.push_back({client.Delete(Url("/delete"), {}, {{"q", "1"}}, std::nullopt), "DELETE", "/delete?q=1", "", false});
    cases.push_back({client.Delete(Url("/delete"), {}, {}, QByteArray("x")), "DELETE", "/delete", "x", true});
    cases.push_back({client.Request(static_cast<Operation>(9), Url("/odd"), {}, {}, std::nullopt), "GET", "/odd", "", false});

    ASSERT_TRUE(service.WaitForRequests(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_TRUE(Finish(c.future));
        const Response response = c.future.result();
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "ok");
        EXPECT_EQ(response.headers.at("X-Reply"), "1");

        auto received = std::find_if(service.Requests().begin(), service.Requests().end(),
                                     [&](const auto& r) { return r.method == c.method && r.target == c.target
                                                                  && r.body == c.body; });
        ASSERT_NE(received, service.Requests().end()) << c.method.constData() << " " << c.target.constData();
        EXPECT_EQ(received->Header("x-adapted"), "yes");
        if (c.bodyAttribute) {
            EXPECT_EQ(received->Header("content-length"), QByteArray::number(c.body.size()));
        }
        EXPECT_EQ(adapter->bodies[i].isValid(), c.bodyAttribute) << i;
        EXPECT_EQ(adapter->verbs[i].toByteArray(), c.method) << i;
    }
    EXPECT_EQ(service.RequestsTo("/get").at(0).Header("x-h"), "v");
}

TEST_F(HttpClientTest, StatusesAndNetworkErrorsAreResponses)
{
    service.On("GET", "/missing", [](const auto&) { return FakeResponse{404, "nope", {}}; });
    auto missing = client.Get(Url("/missing"), {}, {});
    ASSERT_TRUE(Finish(missing));
    EXPECT_EQ(missing.result().status, 404);
    EXPECT_EQ(missing.result().body, "nope");

    // Nothing listens on port 1 of loopback.
    auto refused = client.Get("https://127.0.0.1:1/x", {}, {});
    ASSERT_TRUE(Finish(refused));
    EXPECT_EQ(refused.result().status, 0);
    EXPECT_EQ(refused.result().error, QNetworkReply::ConnectionRefusedError);
}

TEST_F(HttpClientTest, StalledRequestTimesOut)
{
    service.On("GET", "/stall", [](const auto&) { return std::nullopt; });
    auto adapter = std::make_shared<ScriptedResponseAdapter>();
    client.SetResponseAdapter(adapter);

    auto stalled = client.Get(Url("/stall"), {}, {}, 300);
    auto defaulted = client.Get(Url("/quick"), {}, {});
    ASSERT_TRUE(Finish(stalled));
    const Response response = stalled.result();
    EXPECT_EQ(response.error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(response.body.isEmpty());

    ASSERT_TRUE(Finish(defaulted));
    ASSERT_EQ(adapter->timeouts.size(), 2u);
    // The default time-out is what a request without its own carries.
    EXPECT_TRUE(std::find_if(adapter->timeouts.begin(), adapter->timeouts.end(),
                             [](const QVariant& v) { return v.toInt() == 20000; }) != adapter->timeouts.end());
}

TEST_F(HttpClientTest, ResponseAdapterFailureReachesTypedHandler)
{
    auto first = std::make_shared<ScriptedResponseAdapter>();
    first->failure = Exception(401, QNetworkReply::AuthenticationRequiredError, "401", "Credentials expired.");
    client.SetResponseAdapter(first);
    auto failed = client.Get(Url("/x"), {}, {});

    // A request keeps the adapter it was made with.
    auto second = std::make_shared<ScriptedResponseAdapter>();
    client.SetResponseAdapter(second);

    std::optional<Exception> caught;
    auto handled = failed.onFailed([&](const Exception& e) {
        caught = e;
        return Response{};
    });
    ASSERT_TRUE(Finish(handled));
    ASSERT_TRUE(caught);
    EXPECT_EQ(caught->GetHttpStatusCode(), 401);
    EXPECT_EQ(caught->GetCode(), "401");
    EXPECT_EQ(caught->GetDescription(), "Credentials expired.");
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(second->calls, 0);
}

TEST_F(HttpClientTest, SendRunsInTheClientsThread)
{
    // From the client's own thread the request is handed to the manager before Request returns.
    auto here = client.Get(Url("/here"), {}, {});
    ASSERT_EQ(client.GetNetworkManager()->findChildren<QNetworkReply*>().size(), 1);

    // From another thread it waits for this thread's event loop.
    QFuture<Response> there;
    QtConcurrent::run([&] { there = client.Get(Url("/there"), {}, {}); }).waitForFinished();
    EXPECT_EQ(client.GetNetworkManager()->findChildren<QNetworkReply*>().size(), 1);
    ASSERT_TRUE(Finish(there));
    ASSERT_TRUE(Finish(here));
    EXPECT_EQ(there.result().status, 404);
}

TEST_F(HttpClientTest, GoneClientOrManagerCancelsRequests)
{
    service.On("GET", "/stall", [](const auto&) { return std::nullopt; });

    // Queued from another thread to a client that is destroyed before the send runs.
    auto doomed = std::make_unique<Client>();
    QFuture<Response> queued;
    QtConcurrent::run([&] { queued = doomed->Get(Url("/never"), {}, {}); }).waitForFinished();
    doomed.reset();
    ASSERT_TRUE(Finish(queued));
    EXPECT_TRUE(queued.isCanceled());

    // In flight when the manager goes away (the client is its only owner).
    auto owner = std::make_unique<Client>();
    auto inFlight = owner->Get(Url("/stall"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return service.StalledCount() == 1; }));
    owner.reset();
    ASSERT_TRUE(Finish(inFlight));
    try {
        inFlight.waitForFinished();
        FAIL() << "expected a failure";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetHttpStatusCode(), 0);
        EXPECT_EQ(e.GetError(), QNetworkReply::NoError);
        EXPECT_TRUE(e.GetDescription().empty());
    }
    EXPECT_TRUE(service.RequestsTo("/never").empty());
}
