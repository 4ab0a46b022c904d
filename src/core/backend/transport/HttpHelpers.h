#pragma once

#include <string>
#include <vector>

#include <QList>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "backend/transport/Response.h"

class QNetworkAccessManager;
class QNetworkCookie;
class QUrlQuery;

namespace Halvoren::HTTP {

// Request attributes that let a request be sent again from its reply alone.
inline constexpr auto kBodyAttribute = QNetworkRequest::User;
inline constexpr auto kVerbAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 1);
// The time-out the request was sent with, so that a re-sent request is bounded by the same one.
inline constexpr auto kTimeoutAttribute = static_cast<QNetworkRequest::Attribute>(QNetworkRequest::User + 2);

HttpStatusCode ParseHttpStatusCode(int status);
// The server never answered: nothing listened, the connection broke or timed out, no such host.
inline bool IsUnanswered(int status, QNetworkReply::NetworkError error)
{
    if (status > 0)
        return false;
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

// Requests carry the user's token and cookies, which a followed redirect would resend to whatever
// host it names: every redirect reaches its caller as the answer it is.
void FollowNoRedirects(QNetworkAccessManager& manager);

// How the log names the server of a URL: its host and port.
std::string ServerOf(const QUrl& url);
QByteArray GetHttpVerb(Operation operation);
QUrlQuery GetUrlQuery(StringMap items);
StringMap GetUrlQueryItems(QUrlQuery query);
std::vector<RawHeader> GetRawHeaders(StringMap headers);
StringMap GetCookieItems(QList<QNetworkCookie> cookies);
StringMap GetHeaderItems(const QNetworkRequest* request);
StringMap GetHeaderItems(const QNetworkReply* reply);

} // namespace Halvoren::HTTP
