/*
 * Checks the HTTP helpers, the two ways a token travels on a request, and the exception classes as
 * they pass through futures. The helper cases compare tables or single calls with fixed results
 * and need no server. The exception case raises on a pool thread through FailElsewhere and reads
 * the failure back here, so it tests the transfer as well as the fields. The cases share no state,
 * so their order does not matter.
 */
#include <QFuture>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QThread>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

#include "backend/AuthToken.h"
#include "backend/Exception.h"
#include "backend/transport/BearerAuthRequestAdapter.h"
#include "backend/transport/Exception.h"
#include "backend/transport/HttpHelpers.h"

using namespace Halvoren;
using namespace Halvoren::HTTP;

TEST(HttpHelpers, StatusClasses)
{
    // The rows sit on both sides of the boundaries: 99 and 600 are Unknown, 399 is still OK and
    // 400 is BadRequest. Redirects such as 302 count as OK. Of the 4xx codes here, 401, 403, 404
    // and 408 keep a value of their own.
    const std::vector<std::pair<int, HttpStatusCode>> table = {
        {0, Unknown}, {99, Unknown}, {600, Unknown}, {-1, Unknown}, {100, OK}, {204, OK}, {302, OK},
        {399, OK}, {400, BadRequest}, {402, BadRequest}, {405, BadRequest}, {409, BadRequest},
        {499, BadRequest}, {401, Unauthorized}, {403, Forbidden}, {404, NotFound}, {408, RequestTimeout},
        {500, InternalServerError}, {503, InternalServerError}, {599, InternalServerError},
    };
    for (const auto& [status, expected] : table)
        EXPECT_EQ(ParseHttpStatusCode(status), expected) << status;
}

TEST(HttpHelpers, VerbsAndMaps)
{
    EXPECT_EQ(GetHttpVerb(Operation::Head), "HEAD");
    EXPECT_EQ(GetHttpVerb(Operation::Patch), "PATCH");
    EXPECT_EQ(GetHttpVerb(static_cast<Operation>(0)), "GET");
    EXPECT_EQ(GetHttpVerb(static_cast<Operation>(7)), "GET");

    // The result follows key order, not the order given, so b=2 comes second.
    EXPECT_EQ(GetUrlQuery({{"b", "2"}, {"a", "1"}}).toString(), "a=1&b=2");
    EXPECT_TRUE(GetUrlQuery({}).isEmpty());
    // A repeated key keeps its last value, so a=1 followed by a=3 leaves 3, and values are
    // percent-decoded.
    EXPECT_EQ(GetUrlQueryItems(QUrlQuery("a=1&b=x%20y&a=3")), (StringMap{{"a", "3"}, {"b", "x y"}}));

    EXPECT_TRUE(GetRawHeaders({}).empty());
    const auto headers = GetRawHeaders({{"X-B", "2"}, {"X-A", "1"}});
    // An assert, because headers[0] below would read past the end of an empty vector.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].name, "X-A");

    EXPECT_EQ(GetCookieItems({QNetworkCookie("n", "1"), QNetworkCookie("n", "2")}), (StringMap{{"n", "2"}}));
    // The casts choose the overload, since a bare nullptr would fit both pointer types.
    EXPECT_TRUE(GetHeaderItems(static_cast<const QNetworkRequest*>(nullptr)).empty());
    EXPECT_TRUE(GetHeaderItems(static_cast<const QNetworkReply*>(nullptr)).empty());
}

TEST(HttpHelpers, BearerAdapterSendsOnlyTheLatestToken)
{
    BearerAuthRequestAdapter adapter;
    QNetworkRequest request;
    adapter.SetAccessToken("");
    adapter.Adapt(request);
    EXPECT_TRUE(request.rawHeaderList().isEmpty());
    adapter.SetAccessToken("one");
    adapter.SetAccessToken("two");
    adapter.Adapt(request);
    EXPECT_EQ(request.rawHeader("Authorization"), "Bearer two");
}

TEST(AuthToken, TravelsAsHeaderOrCookie)
{
    using Backend::AuthToken;
    using Backend::AuthTokenType;
    struct Case {
        AuthToken token;
        QByteArray header;
        QByteArray cookie;
    };
    const std::vector<Case> cases = {
        {{AuthTokenType::Bearer, "abc"}, "Bearer abc", {}},
        {{AuthTokenType::Cookie, "abc"}, {}, "__Host-jwt=abc"},
        {{AuthTokenType::Bearer, ""}, {}, {}},
        {{AuthTokenType::Cookie, ""}, {}, {}},
        {{static_cast<AuthTokenType>(7), "abc"}, {}, {}},
    };
    for (const auto& c : cases) {
        QNetworkRequest request;
        // The older cookie shows whether the header was touched: a cookie token replaces it whole,
        // so old=1 is lost, and the other rows leave it alone.
        request.setRawHeader("cookie", "old=1");
        c.token.SetRequestAuthHeader(request);
        EXPECT_EQ(request.rawHeader("Authorization"), c.header) << c.token.token;
        EXPECT_EQ(request.rawHeader("cookie"), c.cookie.isEmpty() ? QByteArray("old=1") : c.cookie);
        EXPECT_EQ(c.token.GetAuthorizationHeader().has_value(), !c.header.isEmpty());
        EXPECT_EQ(c.token.GetCookie().has_value(), !c.cookie.isEmpty());
    }
}

namespace {

// Fails a future on another thread with the given exception and reads it back here.
template <typename E>
QFuture<int> FailElsewhere(const E& failure)
{
    // Captured by value, because callers pass temporaries that may be gone when the pool thread
    // runs.
    return QtConcurrent::run([failure]() -> int { failure.raise(); return 0; });
}

} // namespace

TEST(HttpExceptions, KeepClassAndFieldsThroughFutures)
{
    // A cancelled request reports NoError, so GetError alone cannot tell it from a success.
    EXPECT_EQ(Exception::CancelledRequestError().GetParsedHttpStatusCode(), Unknown);
    EXPECT_EQ(Exception::CancelledRequestError().GetError(), QNetworkReply::NoError);

    const Exception http(401, QNetworkReply::ContentAccessDenied, "401", "Credentials expired.");
    try {
        // Waiting rethrows the stored exception on this thread; FAIL catches a normal return.
        FailElsewhere(http).waitForFinished();
        FAIL();
    } catch (const Exception& caught) {
        EXPECT_EQ(caught.GetHttpStatusCode(), 401);
        EXPECT_EQ(caught.GetError(), QNetworkReply::ContentAccessDenied);
        EXPECT_EQ(caught.GetCode(), "401");
        EXPECT_EQ(caught.GetDescription(), "Credentials expired.");
        EXPECT_STRNE(caught.what(), "Credentials expired.");
    }

    // Typed handlers pick the right class; the MFA classes are siblings of the backend one.
    int backendCalls = 0, mfaCalls = 0, httpCalls = 0;
    std::string mfaToken;
    // The first handler with a matching type wins. If the MFA class derived from
    // Backend::Exception, the first handler would take it and mfaToken would stay unset.
    FailElsewhere(Backend::MFARequiredException("mfa-123"))
        .onFailed([&](const Backend::Exception&) { ++backendCalls; return 0; })
        .onFailed([&](const Backend::MFARequiredException& e) { ++mfaCalls; mfaToken = e.mfaToken; return 0; })
        .waitForFinished();
    FailElsewhere(Backend::Exception("No MFA token.", ""))
        .onFailed([&](const Backend::MFARequiredException&) { ++mfaCalls; return 0; })
        .onFailed([&](const Backend::Exception& e) { ++backendCalls; EXPECT_EQ(e.GetInternalError(), 0); return 0; })
        .waitForFinished();
    FailElsewhere(Backend::MFAInvalidOTPException())
        .onFailed([&](const Exception& e) { ++httpCalls; EXPECT_EQ(e.GetCode(), "invalid_grant"); return 0; })
        .waitForFinished();
    EXPECT_EQ(backendCalls, 1);
    EXPECT_EQ(mfaCalls, 1);
    EXPECT_EQ(httpCalls, 1);
    EXPECT_EQ(mfaToken, "mfa-123");
}
