#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QFutureWatcher>

#include "backend/transport/ResponseAdapter.h"

namespace Halvoren::HTTP {

class RequestAdapter;

// Renews a refused token once for every request that is refused meanwhile, then re-sends each of
// them with the new token. Adapt runs in the thread of the replies' access manager, which must be
// the thread that built this adapter (the watcher's); the mutex makes "is a refresh running, start
// one, subscribe to its end" atomic and guards the watcher's future.
class RefreshTokenResponseAdapter : public ResponseAdapter {
public:
    using RefreshFunction = std::function<QFuture<bool>()>;

    RefreshTokenResponseAdapter(std::shared_ptr<RequestAdapter> requestAdapter, RefreshFunction refresh);
    ~RefreshTokenResponseAdapter() override;

    QFuture<QNetworkReply*> Adapt(QNetworkReply* reply) override;
    QFuture<QNetworkReply*> Retry(QNetworkReply* reply);

private:
    bool RefreshSucceeded();

    // Deleted through the event loop: the adapter's last owner may let go from inside the
    // watcher's own notification (a request ending as the refresh ends). Without an application, or
    // while it ends, no event loop runs again and a deferred delete would never happen; should none
    // run before the application goes, the application deletes it with its children.
    struct DeleteLater {
        void operator()(QObject* object) const
        {
            QCoreApplication* application = QCoreApplication::instance();
            if (!application || QCoreApplication::closingDown()) {
                delete object;
                return;
            }
            if (object->thread() == application->thread())
                object->setParent(application);
            object->deleteLater();
        }
    };

    std::shared_ptr<RequestAdapter> requestAdapter_;
    std::unique_ptr<QFutureWatcher<bool>, DeleteLater> refreshWatcher_;
    RefreshFunction refresh_;
    std::mutex mutex_;
};

} // namespace Halvoren::HTTP
