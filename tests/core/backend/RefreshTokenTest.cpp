/*
 * Drives a client against a local fake service that refuses outdated bearer tokens, and pins down
 * what follows a 401: one shared refresh, one retry, and what the caller gets when either fails.
 * Requests take their token from the request adapter; replies pass through a counting wrapper into
 * the refresh adapter, which calls the refresh function installed by the test and waits for its
 * future. A test sets the new token before it reports a successful refresh, because the retry has
 * to carry it.
 */
#include <QNetworkReply>
#include <QPromise>
#include <gtest/gtest.h>

#include "backend/Exception.h"
#include "backend/transport/BearerAuthRequestAdapter.h"
#include "backend/transport/Client.h"
#include "backend/transport/RefreshTokenResponseAdapter.h"
#include "support/FakeService.h"

using namespace Halvoren;
using namespace Halvoren::HTTP;
using Halvoren::Test::FakeResponse;
using Halvoren::Test::ReceivedRequest;
using Halvoren::Test::WaitFor;

namespace {

// Counts the replies handed to the refresh adapter, so a test knows when all have arrived.
struct CountingAdapter : ResponseAdapter {
    explicit CountingAdapter(std::shared_ptr<ResponseAdapter> inner) : inner(std::move(inner)) {}
    QFuture<QNetworkReply*> Adapt(QNetworkReply* reply) override
    {
        ++calls;
        return inner->Adapt(reply);
    }
    std::shared_ptr<ResponseAdapter> inner;
    int calls = 0;
};

class RefreshTokenTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Halvoren::Test::TrustTestCertificateAuthority(); }

    void SetUp() override
    {
        // The service accepts "new", so the first request of each test is refused until something
        // replaces this token.
        tokens->SetAccessToken("old");
        client.SetRequestAdapter(tokens);
        // Every path answers 401 unless the request carries the current token.
        service.SetFallback([this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            if (request.Header("authorization") != "Bearer " + accepted)
                return FakeResponse{401, "{\"errors\":{\"code\":\"401\"}}", {}};
            // No response leaves the request hanging. The token check comes first, so a request
            // with the old token is refused at once even here, and only the retry stalls.
            if (request.url.path() == "/slow")
                return std::nullopt;
            // Echoing method and body lets a test see that a retry repeated both. A GET without a
            // body yields "GET " with the trailing space.
            return FakeResponse{200, request.method + " " + request.body, {}};
        });
    }

    // Each call starts with a fresh counting adapter at zero, while refreshCalls keeps running.
    void Install(RefreshTokenResponseAdapter::RefreshFunction refresh)
    {
        adapter = std::make_shared<CountingAdapter>(
            std::make_shared<RefreshTokenResponseAdapter>(tokens, std::move(refresh)));
        client.SetResponseAdapter(adapter);
    }

    // A refresh the test finishes by hand; counts its calls.
    RefreshTokenResponseAdapter::RefreshFunction ManualRefresh()
    {
        return [this] {
            ++refreshCalls;
            // A further refresh replaces this promise, so a test has to finish the current one
            // before it provokes the next.
            renewal = std::make_shared<QPromise<bool>>();
            renewal->start();
            return renewal->future();
        };
    }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }

    // Declared before the client, so the client is destroyed first.
    Halvoren::Test::FakeService service;
    Client client;
    std::shared_ptr<BearerAuthRequestAdapter> tokens = std::make_shared<BearerAuthRequestAdapter>();
    std::shared_ptr<CountingAdapter> adapter;
    std::shared_ptr<QPromise<bool>> renewal;
    int refreshCalls = 0;
    QByteArray accepted = "new";
};

} // namespace

TEST_F(RefreshTokenTest, ConcurrentRefusalsShareOneRefreshAndRetryWithTheNewToken)
{
    Install(ManualRefresh());
    std::vector<QFuture<Response>> futures = {
        client.Get(Url("/a"), {}, {}),
        client.Post(Url("/b"), {}, "{\"post\":1}"),
        client.Patch(Url("/c"), {}, "{\"patch\":2}"),
    };
    // All refusals must be in before the refresh ends: one that arrived later would start a
    // refresh of its own, as the end of this test shows.
    ASSERT_TRUE(WaitFor([&] { return adapter->calls == 3; }));
    EXPECT_EQ(refreshCalls, 1);

    tokens->SetAccessToken("new");
    renewal->addResult(true);
    renewal->finish();

    const std::vector<QByteArray> expected = {"GET ", "POST {\"post\":1}", "PATCH {\"patch\":2}"};
    for (size_t i = 0; i < futures.size(); ++i) {
        ASSERT_TRUE(WaitFor([&] { return futures[i].isFinished(); }));
        EXPECT_EQ(futures[i].result().status, 200);
        EXPECT_EQ(futures[i].result().body, expected[i]);
    }
    EXPECT_EQ(refreshCalls, 1);
    ASSERT_EQ(service.Requests().size(), 6u);
    // Requests 0 to 2 are the refused ones, 3 to 5 their retries.
    for (size_t i = 3; i < 6; ++i)
        EXPECT_EQ(service.Requests()[i].Header("authorization"), "Bearer new");

    // A refusal after the refresh has ended starts another one.
    tokens->SetAccessToken("old");
    // The service still accepts only "new", so going back to "old" makes this request fail like
    // one with an expired token.
    auto later = client.Get(Url("/d"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return refreshCalls == 2; }));
    tokens->SetAccessToken("new");
    renewal->addResult(true);
    renewal->finish();
    ASSERT_TRUE(WaitFor([&] { return later.isFinished(); }));
    EXPECT_EQ(later.result().status, 200);
}

// A refresh that reports false is no error to the callers: each gets its own 401 as a normal
// response, and nothing is sent again, so two requests remain two.
TEST_F(RefreshTokenTest, FailedRefreshHandsBackEachRefusal)
{
    Install(ManualRefresh());
    auto first = client.Get(Url("/a"), {}, {});
    auto second = client.Post(Url("/b"), {}, "x");
    ASSERT_TRUE(WaitFor([&] { return adapter->calls == 2; }));
    renewal->addResult(false);
    renewal->finish();
    for (auto* future : {&first, &second}) {
        ASSERT_TRUE(WaitFor([&] { return future->isFinished(); }));
        EXPECT_EQ(future->result().status, 401);
    }
    EXPECT_EQ(refreshCalls, 1);
    EXPECT_EQ(service.Requests().size(), 2u);
}

TEST_F(RefreshTokenTest, RefreshFailureReachesEveryWaitingRequest)
{
    Install(ManualRefresh());
    auto first = client.Get(Url("/a"), {}, {});
    auto second = client.Get(Url("/b"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return adapter->calls == 2; }));
    // Unlike a result of false, an exception replaces the response: both callers see it instead of
    // their 401.
    renewal->setException(Backend::Exception("Authentication failed.", ""));
    renewal->finish();
    for (auto* future : {&first, &second}) {
        ASSERT_TRUE(WaitFor([&] { return future->isFinished(); }));
        try {
            // Rethrows the exception stored in the future.
            future->waitForFinished();
            FAIL() << "expected the refresh's failure";
        } catch (const Backend::Exception& e) {
            EXPECT_EQ(e.GetDescription(), "Authentication failed.");
        }
    }
}

TEST_F(RefreshTokenTest, RetryRefusedAgainIsAPlainRefusal)
{
    // The refresh reports success but the token stays refused.
    Install([this] {
        ++refreshCalls;
        return QtFuture::makeReadyFuture(true);
    });
    auto refused = client.Get(Url("/a"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return refused.isFinished(); }));
    // One refusal, one refresh, one refused retry: the second 401 must not start another round, or
    // the client would loop for as long as the token stays refused.
    EXPECT_EQ(refused.result().status, 401);
    EXPECT_EQ(refreshCalls, 1);
    EXPECT_EQ(service.Requests().size(), 2u);

    // Without a refresh function every refusal goes through untouched.
    Install(nullptr);
    auto untouched = client.Get(Url("/a"), {}, {});
    ASSERT_TRUE(WaitFor([&] { return untouched.isFinished(); }));
    EXPECT_EQ(untouched.result().status, 401);
    EXPECT_EQ(service.Requests().size(), 3u);
}

// The re-sent request used to have no time-out: a stalled retry left the caller waiting for ever.
TEST_F(RefreshTokenTest, RetryKeepsTheTimeout)
{
    Install([this] {
        tokens->SetAccessToken("new");
        return QtFuture::makeReadyFuture(true);
    });
    // The time-out is 800 ms; the wait of 10000 ms is longer, so the request has to end by its own
    // time-out. Qt reports that as a cancelled operation.
    auto stalled = client.Get(Url("/slow"), {}, {}, 800);
    ASSERT_TRUE(WaitFor([&] { return stalled.isFinished(); }, 10000));
    EXPECT_EQ(stalled.result().error, QNetworkReply::OperationCanceledError);
    // The refused request and the stalled retry.
    EXPECT_EQ(service.RequestsTo("/slow").size(), 2u);
}
