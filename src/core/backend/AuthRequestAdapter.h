#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <QPointer>

#include "backend/AuthToken.h"
#include "backend/transport/RequestAdapter.h"
#include "config/ConnectionInfo.h"

class QNetworkCookieJar;

namespace Halvoren::Backend {

// Puts the service's fixed headers, the device tracking cookie and the token on every request.
// Adapt runs in whichever thread calls the client (and in the refresh path's thread for retries);
// SetToken in the thread that handles token changes. The mutex guards the token and all work on
// the cookie jar; the fixed headers never change after construction.
class AuthRequestAdapter : public HTTP::RequestAdapter {
public:
    AuthRequestAdapter(std::optional<AuthToken> token, QPointer<QNetworkCookieJar> cookieJar,
                       Configuration::ConnectionInfo connectionInfo);

    void SetToken(std::optional<AuthToken> token);
    void Adapt(QNetworkRequest& request) override;

private:
    const std::map<std::string, std::string> fixedHeaders_;
    std::mutex mutex_;
    QPointer<QNetworkCookieJar> cookieJar_;
    std::optional<AuthToken> token_;
    const Configuration::ConnectionInfo connectionInfo_;
};

} // namespace Halvoren::Backend
