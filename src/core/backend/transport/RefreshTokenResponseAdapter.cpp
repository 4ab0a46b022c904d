#include "backend/transport/RefreshTokenResponseAdapter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "backend/transport/HttpHelpers.h"
#include "backend/transport/RequestAdapter.h"

namespace Halvoren::HTTP {

RefreshTokenResponseAdapter::RefreshTokenResponseAdapter(std::shared_ptr<RequestAdapter> requestAdapter,
                                                         RefreshFunction refresh)
    : requestAdapter_(std::move(requestAdapter)),
      refreshWatcher_(new QFutureWatcher<bool>()),
      refresh_(std::move(refresh))
{
    // A default future is canceled and finished: no refresh counts as running.
    refreshWatcher_->setFuture(QFuture<bool>());
}

RefreshTokenResponseAdapter::~RefreshTokenResponseAdapter() = default;

QFuture<QNetworkReply*> RefreshTokenResponseAdapter::Adapt(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (ParseHttpStatusCode(status) != Unauthorized)
        return QtFuture::makeReadyFuture(reply);

    std::lock_guard lock(mutex_);
    // A refresh counts as running until the watcher has reported its end: a refresh future built
    // as a continuation is not even started until the renewal under it ends.
    if (refreshWatcher_->isFinished()) {
        if (!refresh_)
            return QtFuture::makeReadyFuture(reply);
        // Watched anew even when the function hands back a future it gave before: the watcher
        // then reports its end again and the waiters below are released.
        refreshWatcher_->setFuture(refresh_());
    }

    // Canceled when the watcher (and so this adapter) goes away first.
    QFuture<void> refreshed = QtFuture::connect(refreshWatcher_.get(), &QFutureWatcherBase::finished);
    return refreshed
        .then(QtFuture::Launch::Sync,
              [this, reply]() -> QFuture<QNetworkReply*> {
                  if (RefreshSucceeded())
                      return Retry(reply);
                  return QtFuture::makeReadyFuture(reply);
              })
        .unwrap();
}

bool RefreshTokenResponseAdapter::RefreshSucceeded()
{
    QFuture<bool> renewal;
    {
        std::lock_guard lock(mutex_);
        renewal = refreshWatcher_->future();
    }
    // A failed renewal rethrows here; one canceled without a value counts as failed.
    renewal.waitForFinished();
    return renewal.resultCount() > 0 && renewal.result();
}

QFuture<QNetworkReply*> RefreshTokenResponseAdapter::Retry(QNetworkReply* reply)
{
    QNetworkRequest request = reply->request();
    const QByteArray verb = request.attribute(kVerbAttribute).toByteArray();
    const QByteArray body = request.attribute(kBodyAttribute).toByteArray();
    if (requestAdapter_)
        requestAdapter_->Adapt(request);

    QNetworkReply* retried = reply->manager()->sendCustomRequest(request, verb, body);
    reply->deleteLater();

    // The re-sent request is bounded by the same time-out as the first send.
    const QVariant timeout = request.attribute(kTimeoutAttribute);
    if (retried && timeout.isValid()) {
        auto* timer = new QTimer(retried);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, retried, &QNetworkReply::abort);
        QObject::connect(retried, &QNetworkReply::finished, timer, &QTimer::stop);
        timer->start(timeout.toInt());
    }

    QPointer<QNetworkReply> guard(retried);
    QFuture<void> finished = retried ? QtFuture::connect(retried, &QNetworkReply::finished) : QFuture<void>();
    return finished.then(QtFuture::Launch::Sync, [guard] { return guard.data(); });
}

} // namespace Halvoren::HTTP
