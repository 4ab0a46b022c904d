#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QMetaType>

#include "backend/transport/Response.h"

class QNetworkCookie;
class QNetworkRequest;

namespace Halvoren::Backend {

enum class AuthTokenType : int32_t {
    Bearer = 0, // "Authorization: Bearer <token>"
    Cookie = 1, // cookie "__Host-jwt"
};

// The signed-in user's access token and the way it travels; passed around as an optional
// (absent = signed out).
struct AuthToken {
    AuthTokenType type = AuthTokenType::Bearer;
    std::string token;

    std::optional<HTTP::RawHeader> GetAuthorizationHeader() const;
    std::optional<QNetworkCookie> GetCookie() const;
    void SetRequestAuthHeader(QNetworkRequest& request) const;

    static inline const QByteArray kCookieName = "__Host-jwt";

    bool operator==(const AuthToken&) const = default;
};

} // namespace Halvoren::Backend

Q_DECLARE_METATYPE(std::optional<Halvoren::Backend::AuthToken>)
