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

} // namespace

AuthRequestAdapter::AuthRequestAdapter(std::optional<AuthToken> token, QPointer<QNetworkCookieJar> cookieJar,
                                       Configuration::ConnectionInfo connectionInfo)
    : fixedHeaders(MakeFixedHeaders(connectionInfo)),
      cookieJar(std::move(cookieJar)),
      token(std::move(token)),
      connectionInfo(std::move(connectionInfo))
{
}

void AuthRequestAdapter::SetToken(std::optional<AuthToken> newToken)
{
    std::lock_guard lock(mutex);
    token = std::move(newToken);
}

void AuthRequestAdapter::Adapt(QNetworkRequest& request)
{
    {
        std::lock_guard lock(mutex);
        if (!cookieJar)
            return;
        const QUrl url = request.url();
        const QList<QNetworkCookie> jarCookies = cookieJar->cookiesForUrl(url);
        const auto items = HTTP::GetCookieItems(jarCookies);
        QList<QNetworkCookie> newCookies;

        // The session cookie must follow the token: a cookie left from an earlier token (or from
        // before a sign-out) would otherwise keep going out in place of the current one.
        const std::optional<QNetworkCookie> tokenCookie = token ? token->GetCookie() : std::nullopt;
        if (!token || tokenCookie) {
            bool current = false;
            for (const auto& cookie : jarCookies) {
                if (cookie.name() != AuthToken::kCookieName)
                    continue;
                if (tokenCookie && cookie.value() == tokenCookie->value())
                    current = true;
                else
                    cookieJar->deleteCookie(cookie);
            }
            if (tokenCookie && !current) {
                QNetworkCookie cookie = *tokenCookie;
                // What the "__Host-" prefix demands: secure, host-only, path "/".
                cookie.setPath("/");
                cookie.setSecure(true);
                newCookies.append(cookie);
            }
        }
        if (token) {
            if (auto header = token->GetAuthorizationHeader())
                request.setRawHeader(header->name, header->value);
        }
        if (!connectionInfo.trackingId.empty() && !items.contains(kTrackingCookieName.toStdString()))
            newCookies.append(QNetworkCookie(kTrackingCookieName, QByteArray::fromStdString(connectionInfo.trackingId)));
        if (!newCookies.isEmpty())
            cookieJar->setCookiesFromUrl(newCookies, url);
    }
    for (const auto& header : HTTP::GetRawHeaders(fixedHeaders))
        request.setRawHeader(header.name, header.value);
}

} // namespace Halvoren::Backend
