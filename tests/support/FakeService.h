#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "support/WaitFor.h"

class QSslServer;
class QSslSocket;
class QWebSocket;
class QWebSocketServer;

namespace Halvoren::Test {

// A certificate authority made for this test process (with openssl, in a temporary folder) and a
// server certificate it signed for "localhost" and 127.0.0.1.
struct TestCertificates {
    QString caPath;
    QString certificatePath;
    QString keyPath;
};
const TestCertificates& GetTestCertificates();
// Makes ca.pem, server.pem and server.key in the folder unless all three are there already; the
// authority's own key is deleted once it signed, so it can sign nothing else.
TestCertificates MakeCertificates(const QString& folder, const QString& authorityName, int days);

// Makes this process (and only it) trust the test authority, on top of the system's.
void TrustTestCertificateAuthority();

// One request as the fake service received it.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target; // path and query as sent, percent-encoding untouched
    QUrl url;          // parsed target, for path() and query()
    std::map<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;

    QByteArray Header(const QByteArray& name) const;
    // The cookies of the "cookie" header, in the order sent.
    QList<QNetworkCookie> Cookies() const;
    std::optional<QByteArray> Cookie(const QByteArray& name) const;
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Sent without a length: the connection's end ends the body.
    bool withoutLength = false;

    static FakeResponse Json(int status, const QJsonObject& object);
    // The service's envelope: {"data": data} or {"errors": errors}.
    static FakeResponse Data(const QJsonValue& data, int status = 200);
    static FakeResponse Errors(const QJsonValue& errors, int status);
};

// A small HTTPS stand-in for the hosted service on 127.0.0.1: routes by method and path to
// handlers, records every request, and can hold requests unanswered. Handlers returning nothing
// stall the request until AnswerStalled. WebSocket upgrades on a registered path are handed over
// to a QWebSocketServer, so the moderation and sidecar channels can live on the same fake.
// Everything runs on the thread that created it; tests spin that thread's event loop.
class FakeService : public QObject {
public:
    using Handler = std::function<std::optional<FakeResponse>(const ReceivedRequest&)>;
    using WebSocketHandler = std::function<void(QWebSocket*)>;
    // Sees a WebSocket upgrade before it is accepted; a reply refuses it with that reply.
    using HandshakeHandler = std::function<std::optional<FakeResponse>(const ReceivedRequest&)>;

    FakeService();
    // Serves with the given certificate, on 127.0.0.1 only; port 0 takes a free one.
    explicit FakeService(const TestCertificates& certificates, quint16 port = 0);
    ~FakeService() override;

    quint16 Port() const;
    std::string PortText() const { return std::to_string(Port()); }
    // "https://127.0.0.1:<port>".
    std::string BaseUrl(const std::string& host = "127.0.0.1") const;

    // Exact path match (the decoded path, without query); an empty method matches every method.
    void On(const QByteArray& method, const QString& path, Handler handler);
    // Every request that no route takes; 404 with an empty body unless set.
    void SetFallback(Handler handler);
    // Upgrades are recorded among the requests like any other.
    void OnWebSocket(const QString& path, WebSocketHandler handler, HandshakeHandler handshake = nullptr);

    const std::vector<ReceivedRequest>& Requests() const { return requests; }
    std::vector<ReceivedRequest> RequestsTo(const QString& path) const;
    void ClearRequests() { requests.clear(); }

    // Spins the event loop until `count` requests arrived in total, or the time is up.
    bool WaitForRequests(size_t count, int timeoutMs = 5000);
    size_t StalledCount() const;
    void AnswerStalled(const FakeResponse& response);
    // Answers the held requests with the head and the body's first `bytes` only; the rest waits for
    // FinishPartialAnswers.
    void AnswerStalledPartly(const FakeResponse& response, qsizetype bytes);
    void FinishPartialAnswers();

private:
    struct Connection;
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
    };

    void OnNewConnection();
    void OnReadyRead(QSslSocket* socket);
    void Respond(QSslSocket* socket, const FakeResponse& response);
    struct PartialAnswer {
        QPointer<QSslSocket> socket;
        FakeResponse response;
        qsizetype sent = 0;
    };

    std::unique_ptr<QSslServer> server;
    std::unique_ptr<QWebSocketServer> webSocketServer;
    std::vector<Route> routes;
    struct WebSocketRoute {
        WebSocketHandler handler;
        HandshakeHandler handshake;
    };
    std::map<QString, WebSocketRoute> webSocketRoutes;
    Handler fallback;
    std::vector<ReceivedRequest> requests;
    std::vector<QPointer<QSslSocket>> stalled;
    std::vector<PartialAnswer> partial;
    std::map<QSslSocket*, QByteArray> buffers;
};

} // namespace Halvoren::Test
