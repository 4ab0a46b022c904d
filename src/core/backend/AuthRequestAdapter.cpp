#include "backend/AuthRequestAdapter.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>

#include "backend/transport/HttpHelpers.h"

namespace Halvoren::Backend {

namespace {

const QByteArray kTrackingCookieName = "trackingId";

std::map<std::string, std::string> MakeFixedHeaders(const Configuration::ConnectionInfo& info)
{
    return {
        {"Accept-Version", std::to_string(info.apiVersion)},
        {"Content-Type", "application/json;charset=UTF-8"},
        {"User-Agent", info.userAgent},
    };
}

// The token was obtained for the service at "https://" host ":" port and goes nowhere else: not to
// another port of the same host, not over plain HTTP, not to an address a reply pointed at.
bool IsServiceOrigin(const QUrl& url, const Configuration::ConnectionInfo& info)
{
    const QUrl service(QString::fromStdString("https://" + info.hostname + ":" + info.port));
    return service.isValid() && url.scheme() == service.scheme() && url.host() == service.host() &&
           url.port(443) == service.port(443);
}

bool IsSameSecureOrigin(const QUrl& url, const QUrl& origin)
{
    return origin.scheme() == QLatin1String("https") && url.scheme() == origin.scheme() && url.host() == origin.host()
           && url.port(443) == origin.port(443);
}

} // namespace

AuthRequestAdapter::AuthRequestAdapter(std::optional<AuthToken> token, QPointer<QNetworkCookieJar> cookieJar,
                                       Configuration::ConnectionInfo connectionInfo, std::optional<QUrl> sidecarOrigin)
    : fixedHeaders_(MakeFixedHeaders(connectionInfo)),
      cookieJar_(std::move(cookieJar)),
      token_(std::move(token)),
      connectionInfo_(std::move(connectionInfo)),
      sidecarOrigin_(std::move(sidecarOrigin))
{
}

void AuthRequestAdapter::SetToken(std::optional<AuthToken> newToken)
{
    std::lock_guard lock(mutex_);
    token_ = std::move(newToken);
}

void AuthRequestAdapter::Adapt(QNetworkRequest& request)
{
    {
        std::lock_guard lock(mutex_);
        if (!cookieJar_)
            return;
        const QUrl url = request.url();
        const QList<QNetworkCookie> jarCookies = cookieJar_->cookiesForUrl(url);
        const auto items = HTTP::GetCookieItems(jarCookies);

        // A copy of the session cookie in the jar, left from an earlier token or set by the
        // service, would go out in place of the current one.
        const std::optional<QNetworkCookie> tokenCookie = token_ ? token_->GetCookie() : std::nullopt;
        if (!token_ || tokenCookie)
            for (const auto& cookie : jarCookies)
                if (cookie.name() == AuthToken::kCookieName)
                    cookieJar_->deleteCookie(cookie);
        if (!connectionInfo_.trackingId.empty() && !items.contains(kTrackingCookieName.toStdString())) {
            const QNetworkCookie tracking(kTrackingCookieName, QByteArray::fromStdString(connectionInfo_.trackingId));
            cookieJar_->setCookiesFromUrl({tracking}, url);
        }

        // The cookies are put on the request here rather than by the access manager, because the
        // session cookie stays out of the jar: the jar hands a cookie to every port of its host.
        std::map<QByteArray, QByteArray> cookies;
        for (const auto& cookie : QNetworkCookie::parseCookies(request.rawHeader("Cookie")))
            if (cookie.name() != AuthToken::kCookieName) // from an earlier Adapt of this request
                cookies[cookie.name()] = cookie.value();
        for (const auto& cookie : cookieJar_->cookiesForUrl(url))
            cookies[cookie.name()] = cookie.value();
        const bool toService = IsServiceOrigin(url, connectionInfo_)
                               || (sidecarOrigin_ && IsSameSecureOrigin(url, *sidecarOrigin_));
        if (toService && tokenCookie)
            cookies[tokenCookie->name()] = tokenCookie->value();
        QList<QByteArray> pairs;
        for (const auto& [name, value] : cookies)
            pairs.append(name + "=" + value);
        request.setRawHeader("Cookie", pairs.isEmpty() ? QByteArray() : pairs.join("; "));
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);

        if (toService && token_) {
            if (auto header = token_->GetAuthorizationHeader())
                request.setRawHeader(header->name, header->value);
        }
    }
    for (const auto& header : HTTP::GetRawHeaders(fixedHeaders_))
        request.setRawHeader(header.name, header.value);
}

} // namespace Halvoren::Backend
