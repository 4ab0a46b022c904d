#pragma once

#include <optional>
#include <string>

#include <QDateTime>

class QJsonObject;

namespace Halvoren::HTTP {
struct Response;
}

namespace Halvoren::Backend {

// The identity service's credentials: what the native sign-in hands over, or a token answer.
struct Auth0CredentialsEntity {
    std::string idToken;
    std::string accessToken;
    QDateTime expiresIn; // absolute expiry
    std::optional<std::string> refreshToken;

    // Readers of the service's JSON, with the other account records.
    static std::optional<Auth0CredentialsEntity> Create(const QJsonObject& object);
    static Auth0CredentialsEntity Parse(const HTTP::Response& response);
};

} // namespace Halvoren::Backend
