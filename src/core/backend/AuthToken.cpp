/*
 * Renders a token in the form its type calls for: bearer header or session cookie. At most one
 * getter yields a value, and an empty token yields none, so callers test the optional instead of
 * the type.
 */
#include "backend/AuthToken.h"

#include <QNetworkCookie>
#include <QNetworkRequest>

namespace Halvoren::Backend {

std::optional<HTTP::RawHeader> AuthToken::GetAuthorizationHeader() const
{
    if (type != AuthTokenType::Bearer || token.empty())
        return std::nullopt;
    return HTTP::RawHeader{"Authorization", "Bearer " + QByteArray::fromStdString(token)};
}

std::optional<QNetworkCookie> AuthToken::GetCookie() const
{
    if (type != AuthTokenType::Cookie || token.empty())
        return std::nullopt;
    return QNetworkCookie(kCookieName, QByteArray::fromStdString(token));
}

void AuthToken::SetRequestAuthHeader(QNetworkRequest& request) const
{
    if (auto header = GetAuthorizationHeader()) {
        request.setRawHeader(header->name, header->value);
    } else if (auto cookie = GetCookie()) {
        // Replaces a Cookie header already on the request; it does not add to it.
        request.setRawHeader("cookie", cookie->name() + "=" + cookie->value());
    }
}

} // namespace Halvoren::Backend
