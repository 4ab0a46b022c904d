#pragma once

#include <atomic>
#include <memory>

#include <QObject>

#include "backend/transport/ResponseAdapter.h"

namespace Halvoren::HTTP {
class RefreshTokenResponseAdapter;
}

namespace Halvoren::Backend {

// Screens every reply for 401: a refused user agent means a forced update, any other 401 goes to
// the token refresh or, without one, ends as expired credentials. Adapt and the signals run in the
// thread where the reply finished; the refresh adapter is installed before the first request.
class AuthResponseAdapter : public QObject, public HTTP::ResponseAdapter {
    Q_OBJECT
public:
    AuthResponseAdapter();
    ~AuthResponseAdapter() override;

    void SetRefreshTokenResponseAdapter(std::shared_ptr<HTTP::RefreshTokenResponseAdapter> adapter);
    QFuture<QNetworkReply*> Adapt(QNetworkReply* reply) override;
    // The session this chain served has ended (signed out, or expired after a failed renewal).
    // Requests still in flight keep the chain; their 401s then pass on as they are, without a
    // renewal or an expiry of their own. Callable from any thread, also from inside Adapt.
    void Retire() { retired_ = true; }

Q_SIGNALS:
    void ForceUpdate();
    void CredentialsExpired();

private:
    std::shared_ptr<HTTP::RefreshTokenResponseAdapter> refreshTokenResponseAdapter_;
    std::atomic<bool> retired_ = false;
};

} // namespace Halvoren::Backend
