/*
 * Small stateless conversions between the transport's own types and Qt's: statuses, verbs,
 * queries, headers and cookies. Outgoing requests use the functions that turn string maps into Qt
 * forms; the reverse functions flatten Qt data into maps with one value per name.
 */
#include "backend/transport/HttpHelpers.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QUrlQuery>

namespace Halvoren::HTTP {

void FollowNoRedirects(QNetworkAccessManager& manager)
{
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

std::string ServerOf(const QUrl& url)
{
    // The port is always written out, so a URL with the default port and one without it compare
    // equal: https on host "api" gives "api:443" either way. Schemes other than https and wss fall
    // back to 80.
    const int defaultPort = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443 : 80;
    return url.host().toStdString() + ":" + std::to_string(url.port(defaultPort));
}

HttpStatusCode ParseHttpStatusCode(int status)
{
    // Informational and redirect statuses count as success: a manager that does not follow
    // redirects hands 3xx through unchanged.
    if (status >= 100 && status <= 399)
        return OK;
    // These four keep their own value and must be tested before the 4xx range, which would fold
    // them into BadRequest. So 404 stays NotFound, 409 becomes BadRequest, 503 becomes
    // InternalServerError and 0 becomes Unknown.
    switch (status) {
    case Unauthorized:
    case Forbidden:
    case NotFound:
    case RequestTimeout:
        return static_cast<HttpStatusCode>(status);
    default:
        break;
    }
    if (status >= 400 && status <= 499)
        return BadRequest;
    if (status >= 500 && status <= 599)
        return InternalServerError;
    return Unknown;
}

QByteArray GetHttpVerb(Operation operation)
{
    switch (operation) {
    case Operation::Head:
        return "HEAD";
    case Operation::Get:
        return "GET";
    case Operation::Put:
        return "PUT";
    case Operation::Post:
        return "POST";
    case Operation::Delete:
        return "DELETE";
    case Operation::Patch:
        return "PATCH";
    }
    // Reached only by a value outside the enum.
    return "GET";
}

QUrlQuery GetUrlQuery(StringMap items)
{
    QUrlQuery query;
    for (const auto& [key, value] : items)
        query.addQueryItem(QString::fromStdString(key), QString::fromStdString(value));
    return query;
}

StringMap GetUrlQueryItems(QUrlQuery query)
{
    StringMap items;
    // A repeated key keeps its last value: "a=1&a=2" gives a single "a" with "2".
    for (const auto& [key, value] : query.queryItems(QUrl::PrettyDecoded))
        items[key.toStdString()] = value.toStdString();
    return items;
}

std::vector<RawHeader> GetRawHeaders(StringMap headers)
{
    std::vector<RawHeader> raw;
    raw.reserve(headers.size());
    for (const auto& [name, value] : headers)
        raw.push_back({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    return raw;
}

StringMap GetCookieItems(QList<QNetworkCookie> cookies)
{
    StringMap items;
    // Cookies are keyed by name alone, so of two with the same name but different paths or domains
    // the later one stays.
    for (const auto& cookie : cookies)
        items[cookie.name().toStdString()] = cookie.value().toStdString();
    return items;
}

StringMap GetHeaderItems(const QNetworkRequest* request)
{
    StringMap items;
    // A null request gives an empty map, as does a null reply in the overload below.
    if (!request)
        return items;
    for (const auto& name : request->rawHeaderList())
        items[name.toStdString()] = request->rawHeader(name).toStdString();
    return items;
}

StringMap GetHeaderItems(const QNetworkReply* reply)
{
    StringMap items;
    if (!reply)
        return items;
    for (const auto& name : reply->rawHeaderList())
        items[name.toStdString()] = reply->rawHeader(name).toStdString();
    return items;
}

} // namespace Halvoren::HTTP
