#pragma once

#include <vector>

#include <QList>
#include <QNetworkRequest>

#include "backend/transport/Response.h"

class QNetworkCookie;
class QUrlQuery;

namespace Halvoren::HTTP {

// Request attributes that let a request be sent again from its reply alone.
inline constexpr auto kBodyAttribute = QNetworkRequest::User;
inline constexpr auto kVerbAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
// The time-out the request was sent with, so that a re-sent request is bounded by the same one.
inline constexpr auto kTimeoutAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

HttpStatusCode ParseHttpStatusCode(int status);
QByteArray GetHttpVerb(Operation operation);
QUrlQuery GetUrlQuery(StringMap items);
StringMap GetUrlQueryItems(QUrlQuery query);
std::vector<RawHeader> GetRawHeaders(StringMap headers);
StringMap GetCookieItems(QList<QNetworkCookie> cookies);
StringMap GetHeaderItems(const QNetworkRequest* request);
StringMap GetHeaderItems(const QNetworkReply* reply);

} // namespace Halvoren::HTTP
