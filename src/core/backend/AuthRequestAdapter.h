#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <QPointer>
#include <QUrl>

#include "backend/AuthToken.h"
#include "backend/transport/RequestAdapter.h"
#include "config/ConnectionInfo.h"

class QNetworkCookieJar;

namespace Halvoren::Backend {

// Puts the service's fixed headers, the device tracking cookie and the token on every request.
// The token goes only to the service's API origin, and to the one sidecar origin given, if any: the
// server the service placed for a room, whose REST calls act for the signed-in user.
// Adapt runs in whichever thread calls the client (and in the refresh path's thread for retries);
// SetToken in the thread that handles token changes. The mutex guards the token and all work on
// the cookie jar; the fixed headers never change after construction.
class AuthRequestAdapter : public HTTP::RequestAdapter {
public:
    // `sidecarOrigin` is trusted as given: the caller checks it is the service's (TokenDestination.h).
    AuthRequestAdapter(std::optional<AuthToken> token, QPointer<QNetworkCookieJar> cookieJar,
                       Configuration::ConnectionInfo connectionInfo, std::optional<QUrl> sidecarOrigin = std::nullopt);

    void SetToken(std::optional<AuthToken> token);
    void Adapt(QNetworkRequest& request) override;

private:
    const std::map<std::string, std::string> fixedHeaders_;
    std::mutex mutex_;
    QPointer<QNetworkCookieJar> cookieJar_;
    std::optional<AuthToken> token_;
    const Configuration::ConnectionInfo connectionInfo_;
    const std::optional<QUrl> sidecarOrigin_;
};

} // namespace Halvoren::Backend
