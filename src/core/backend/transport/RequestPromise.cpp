#include "backend/transport/RequestPromise.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include "backend/transport/Exception.h"
#include "backend/transport/HttpHelpers.h"
#include "backend/transport/ResponseAdapter.h"
#include "log/OutageLog.h"

namespace Halvoren::HTTP {

namespace {

// The timer belongs to the client's thread; a response adapter may finish elsewhere.
void StopTimer(const std::shared_ptr<QTimer>& timer)
{
    if (timer->thread() == QThread::currentThread())
        timer->stop();
    else
        QMetaObject::invokeMethod(timer.get(), [timer] { timer->stop(); }, Qt::QueuedConnection);
}

} // namespace

RequestPromise::RequestPromise(QObject* client, QNetworkRequest request, QByteArray verb,
                               std::optional<QByteArray> body)
    : client_(client),
      promise_(std::make_unique<QPromise<Response>>()),
      request_(std::move(request)),
      verb_(std::move(verb)),
      body_(std::move(body))
{
    promise_->start();
    if (client)
        moveToThread(client->thread());
}

RequestPromise::~RequestPromise() = default;

QFuture<Response> RequestPromise::GetFuture() const
{
    return promise_->future();
}

void RequestPromise::SendRequest(std::shared_ptr<QNetworkAccessManager> manager,
                                 std::shared_ptr<ResponseAdapter> responseAdapter,
                                 std::optional<int> timeout)
{
    auto self = shared_from_this();
    if (!client_)
        return; // dropped: the last owner lets go and the caller's future ends canceled
    QMetaObject::invokeMethod(
        client_.data(),
        [self, manager = std::move(manager), responseAdapter = std::move(responseAdapter), timeout] {
            self->Send(manager, responseAdapter, timeout);
        },
        Qt::AutoConnection);
}

void RequestPromise::Send(const std::shared_ptr<QNetworkAccessManager>& manager,
                          const std::shared_ptr<ResponseAdapter>& responseAdapter,
                          std::optional<int> timeout)
{
    const int effectiveTimeout = timeout.value_or(timeoutMs_);
    request_.setAttribute(kTimeoutAttribute, effectiveTimeout);

    QNetworkReply* reply = body_ ? manager->sendCustomRequest(request_, verb_, *body_)
                                : manager->sendCustomRequest(request_, verb_, static_cast<QIODevice*>(nullptr));

    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    if (reply)
        QObject::connect(timer.get(), &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(effectiveTimeout);

    // A request in flight owns its response adapter: the client may drop it meanwhile (a
    // sign-out during a token refresh) while this request still waits on it.
    auto self = shared_from_this();
    HandleNetworkReply(reply, responseAdapter)
        .then(QtFuture::Launch::Sync,
              [self, timer, responseAdapter](const Response& response) {
                  self->promise_->addResult(response);
                  self->promise_->finish();
                  StopTimer(timer);
              })
        .onFailed([self, timer, responseAdapter](const QException& failure) {
            self->promise_->setException(failure);
            self->promise_->finish();
            StopTimer(timer);
        });
}

QFuture<Response> RequestPromise::HandleNetworkReply(QNetworkReply* reply,
                                                     std::shared_ptr<ResponseAdapter> responseAdapter)
{
    QPointer<QNetworkReply> guard(reply);
    // A default future is already canceled: a null reply goes straight to the failure below.
    QFuture<void> finished = reply ? QtFuture::connect(reply, &QNetworkReply::finished) : QFuture<void>();

    return finished
        .onCanceled([guard] {
            if (guard)
                HandleCanceledReply(guard.data());
        })
        .then(QtFuture::Launch::Sync,
              [guard, responseAdapter]() -> QFuture<QNetworkReply*> {
                  if (!guard)
                      throw Exception::CancelledRequestError();
                  if (responseAdapter)
                      return responseAdapter->Adapt(guard.data());
                  return QtFuture::makeReadyFuture(guard.data());
              })
        .unwrap()
        .then(QtFuture::Launch::Sync, [](QNetworkReply* finalReply) {
            if (!finalReply)
                throw Exception::CancelledRequestError();
            return HandleFinishedReply(finalReply);
        });
}

Response RequestPromise::HandleFinishedReply(QNetworkReply* reply)
{
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.error = reply->error();
    response.headers = GetHeaderItems(reply);
    // Whether the server answered at all: while it does not, its outage log speaks for the requests.
    const auto outage = OutageLog::Of("Service at " + ServerOf(reply->url()));
    if (response.status > 0)
        outage->Reached();
    else if (IsUnanswered(response.status, response.error))
        outage->AttemptFailed(reply->errorString().toStdString());
    response.body = reply->readAll();
    reply->deleteLater();
    return response;
}

void RequestPromise::HandleCanceledReply(QNetworkReply* reply)
{
    ResponseAdapter::HandleCanceledReply(reply);
}

} // namespace Halvoren::HTTP
