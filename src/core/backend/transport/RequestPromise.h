#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include "backend/transport/Response.h"

template <typename T> class QPromise;
class QNetworkAccessManager;

namespace Halvoren::HTTP {

class ResponseAdapter;

// One request in flight. Built in the calling thread; the send, the reply chain and the fulfilment
// run in the client's thread, and only there are the members touched after construction.
class RequestPromise : public QObject, public std::enable_shared_from_this<RequestPromise> {
public:
    RequestPromise(QObject* client, QNetworkRequest request, QByteArray verb, std::optional<QByteArray> body);
    ~RequestPromise() override;

    QFuture<Response> GetFuture() const;

    // Schedules the send in the client's thread; throws std::bad_weak_ptr unless a shared pointer
    // owns this object.
    void SendRequest(std::shared_ptr<QNetworkAccessManager> manager,
                     std::shared_ptr<ResponseAdapter> responseAdapter, std::optional<int> timeoutMs);

    static QFuture<Response> HandleNetworkReply(QNetworkReply* reply,
                                                std::shared_ptr<ResponseAdapter> responseAdapter);
    static Response HandleFinishedReply(QNetworkReply* reply);
    static void HandleCanceledReply(QNetworkReply* reply);

    static constexpr int kDefaultTimeoutMs = 20000;

private:
    void Send(const std::shared_ptr<QNetworkAccessManager>& manager,
              const std::shared_ptr<ResponseAdapter>& responseAdapter, std::optional<int> timeoutMs);

    QPointer<QObject> client_;
    std::unique_ptr<QPromise<Response>> promise_;
    QNetworkRequest request_;
    QByteArray verb_;
    std::optional<QByteArray> body_;
    int timeoutMs_ = kDefaultTimeoutMs;
};

} // namespace Halvoren::HTTP
