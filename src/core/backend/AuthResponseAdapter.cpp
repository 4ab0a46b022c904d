/*
 * Turns a finished reply into a future that either hands the reply on or fails with an HTTP
 * exception. Whatever is not a 401 passes at once. A 401 is tested for the user agent text, then
 * for retirement, then for an installed refresh adapter, and the first match decides. The branches
 * that end in the exception emit a signal and dispose of the reply here.
 */
#include "backend/AuthResponseAdapter.h"

#include <QNetworkReply>

#include "backend/transport/Exception.h"
#include "backend/transport/HttpHelpers.h"
#include "backend/transport/RefreshTokenResponseAdapter.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {
constexpr const char* kCategory = "AuthResponse";
}

AuthResponseAdapter::AuthResponseAdapter() = default;
AuthResponseAdapter::~AuthResponseAdapter() = default;

void AuthResponseAdapter::SetRefreshTokenResponseAdapter(std::shared_ptr<HTTP::RefreshTokenResponseAdapter> adapter)
{
    refreshTokenResponseAdapter_ = std::move(adapter);
}

QFuture<QNetworkReply*> AuthResponseAdapter::Adapt(QNetworkReply* reply)
{
    // A reply that never got an HTTP response has no status attribute, which reads as 0 rather
    // than as a 401.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (HTTP::ParseHttpStatusCode(status) != HTTP::Unauthorized)
        return QtFuture::makeReadyFuture(reply);

    std::string description = "Credentials expired.";
    try {
        // Looked at, not read: a reply passed on below still carries the service's error for its parser.
        const QByteArray body = reply->peek(reply->bytesAvailable());
        // Tested before retired_, so even a late reply of an ended session can announce the forced
        // update.
        if (body.contains("Invalid user agent")) {
            LOG(Logger::Error, kCategory, "Force update required");
            description = "Force update required.";
            Q_EMIT ForceUpdate();
        } else if (retired_) {
            LOG(Logger::Info, kCategory, "401 of a request sent before the session ended");
            return QtFuture::makeReadyFuture(reply);
        } else if (auto refresh = refreshTokenResponseAdapter_) {
            return refresh->Adapt(reply);
        } else {
            LOG(Logger::Error, kCategory, "Credentials expired");
            Q_EMIT CredentialsExpired();
        }
    } catch (...) {
        LOG(Logger::Error, kCategory, "Credentials expired");
        Q_EMIT CredentialsExpired();
    }
    // Nobody reads a refused reply: the failure carries no body.
    reply->deleteLater();
    // deleteLater waits for the event loop, so reply->error() can still be read here.
    return QtFuture::makeExceptionalFuture<QNetworkReply*>(
        HTTP::Exception(status, reply->error(), std::to_string(status), description));
}

} // namespace Halvoren::Backend
