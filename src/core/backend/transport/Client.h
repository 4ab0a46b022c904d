#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QFuture>
#include <QObject>

#include "backend/transport/Response.h"

class QNetworkAccessManager;
class QNetworkRequest;

namespace Halvoren::HTTP {

class RequestAdapter;
class ResponseAdapter;

// The HTTP client of the core: every call returns its future at once. The request adapter runs in
// the calling thread; the send, the reply, the response adapter and the fulfilment run in the
// client's thread, which must be its access manager's. The adapter fields take no lock: they are
// replaced while no other thread makes requests on this client. Its access manager follows no
// redirect (FollowNoRedirects).
class Client : public QObject {
public:
    Client();
    explicit Client(std::shared_ptr<QNetworkAccessManager> networkManager);
    ~Client() override;

    std::shared_ptr<QNetworkAccessManager> GetNetworkManager() const { return networkManager_; }
    std::shared_ptr<RequestAdapter> GetRequestAdapter() const { return requestAdapter_; }
    std::shared_ptr<ResponseAdapter> GetResponseAdapter() const { return responseAdapter_; }
    void SetRequestAdapter(std::shared_ptr<RequestAdapter> adapter) { requestAdapter_ = std::move(adapter); }
    void SetResponseAdapter(std::shared_ptr<ResponseAdapter> adapter) { responseAdapter_ = std::move(adapter); }

    static QNetworkRequest GetNetworkRequest(std::string url, StringMap headers, StringMap query);

    QFuture<Response> Get(std::string url, StringMap headers, StringMap query,
                          std::optional<int> timeoutMs = std::nullopt);
    QFuture<Response> Post(std::string url, StringMap headers, QByteArray body,
                           std::optional<int> timeoutMs = std::nullopt);
    QFuture<Response> Patch(std::string url, StringMap headers, QByteArray body,
                            std::optional<int> timeoutMs = std::nullopt);
    QFuture<Response> Delete(std::string url, StringMap headers, StringMap query,
                             std::optional<QByteArray> body, std::optional<int> timeoutMs = std::nullopt);
    QFuture<Response> Request(Operation operation, std::string url, StringMap headers, StringMap query,
                              std::optional<QByteArray> body, std::optional<int> timeoutMs = std::nullopt);

private:
    std::shared_ptr<QNetworkAccessManager> networkManager_;
    std::shared_ptr<RequestAdapter> requestAdapter_;
    std::shared_ptr<ResponseAdapter> responseAdapter_;
};

} // namespace Halvoren::HTTP
