/*
 * Turns a call for a URL into a network request and a future for its response. The verb methods
 * all funnel into Request, which builds the request, lets the request adapter change it, and hands
 * it to a RequestPromise together with the access manager and the response adapter. Adapters must
 * therefore be set before the calls they should affect.
 */
#include "backend/transport/Client.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <QUrlQuery>

#include "backend/transport/HttpHelpers.h"
#include "backend/transport/RequestAdapter.h"
#include "backend/transport/RequestPromise.h"

namespace Halvoren::HTTP {

// Delegates so that a manager made here gets the same redirect policy as one passed in.
Client::Client() : Client(std::make_shared<QNetworkAccessManager>())
{
}

Client::Client(std::shared_ptr<QNetworkAccessManager> networkManager)
    : networkManager_(std::move(networkManager))
{
    // The policy is set on the shared manager itself, so it also affects others who use that
    // manager.
    if (networkManager_)
        FollowNoRedirects(*networkManager_);
}

Client::~Client() = default;

QNetworkRequest Client::GetNetworkRequest(std::string url, StringMap headers, StringMap query)
{
    QUrl qurl(QString::fromStdString(url), QUrl::TolerantMode);
    // The query map replaces whatever query the text carried.
    qurl.setQuery(GetUrlQuery(std::move(query)));
    QNetworkRequest request(qurl);
    for (const auto& header : GetRawHeaders(std::move(headers)))
        request.setRawHeader(header.name, header.value);
    return request;
}

QFuture<Response> Client::Get(std::string url, StringMap headers, StringMap query,
                              std::optional<int> timeoutMs)
{
    return Request(Operation::Get, std::move(url), std::move(headers), std::move(query), std::nullopt,
                   timeoutMs);
}

QFuture<Response> Client::Post(std::string url, StringMap headers, QByteArray body,
                               std::optional<int> timeoutMs)
{
    // The empty query map clears any query written into the url: "/rooms?x=1" is sent as "/rooms".
    // Patch does the same. The body is always present here, even if empty, whereas Get passes
    // none.
    return Request(Operation::Post, std::move(url), std::move(headers), {}, std::move(body), timeoutMs);
}

QFuture<Response> Client::Patch(std::string url, StringMap headers, QByteArray body,
                                std::optional<int> timeoutMs)
{
    return Request(Operation::Patch, std::move(url), std::move(headers), {}, std::move(body), timeoutMs);
}

QFuture<Response> Client::Delete(std::string url, StringMap headers, StringMap query,
                                 std::optional<QByteArray> body, std::optional<int> timeoutMs)
{
    return Request(Operation::Delete, std::move(url), std::move(headers), std::move(query),
                   std::move(body), timeoutMs);
}

QFuture<Response> Client::Request(Operation operation, std::string url, StringMap headers,
                                  StringMap query, std::optional<QByteArray> body,
                                  std::optional<int> timeoutMs)
{
    QNetworkRequest request = GetNetworkRequest(std::move(url), std::move(headers), std::move(query));
    // Body and verb are attached as attributes before the adapter runs, so it can read them from
    // the request. The body is copied here because it is moved into the promise later.
    if (body)
        request.setAttribute(kBodyAttribute, *body);
    const QByteArray verb = GetHttpVerb(operation);
    request.setAttribute(kVerbAttribute, verb);
    // The adapter comes after the caller's headers, so a header it sets replaces one of the same
    // name. The local pointer keeps the adapter alive during the call.
    if (auto adapter = requestAdapter_)
        adapter->Adapt(request);

    auto promise = std::make_shared<RequestPromise>(this, request, verb, std::move(body));
    auto future = promise->GetFuture();
    promise->SendRequest(networkManager_, responseAdapter_, timeoutMs);
    return future;
}

} // namespace Halvoren::HTTP
