#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QAbstractSocket>
#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include "backend/AuthToken.h"
#include "backend/transport/Response.h"
#include "log/OutageLog.h"

namespace Halvoren::HTTP {
class Client;
}

namespace Halvoren::Backend {

// One cloud sidecar the service provisioned for a room, running one remote application: what the
// service reported about it, an HTTP client of its own that carries the user's token, and a
// WebSocket reopened 2 s after every abnormal close or error (never after a normal close). Lives
// on the thread that made it, the main thread; its socket, timer and slots belong there.
// The token and the stream key go only to https and wss addresses: any other address is refused
// with an error line and never dialled.
class Sidecar : public QObject {
    Q_OBJECT
public:
    struct Params {
        std::string id; // also the remote-app ID of the application it runs
        std::string ownerId;
        std::string roomId;
        std::string httpUrl;
        std::string webSocketUrl; // empty when the service named none
        AuthToken authToken;
    };

    static constexpr std::chrono::milliseconds kReconnectDelay{2000};
    static std::chrono::milliseconds ReconnectDelay();
    static void SetReconnectDelayForTesting(std::chrono::milliseconds delay);

    explicit Sidecar(const Params& params);
    ~Sidecar() override;

    // The UTF-8 text as one text frame; what the socket's send returns. Nothing is kept for later.
    qint64 SendMessage(const std::string& message);
    void SetAuthToken(const AuthToken& token);
    bool HasSecureHttpUrl() const;
    // POSTs the body to httpUrl + path with the user's token; refused unless httpUrl is https.
    QFuture<HTTP::Response> PostWithToken(const std::string& path, const QByteArray& body);

    bool IsConnected() const { return webSocket.state() == QAbstractSocket::ConnectedState; }
    bool IsReconnectPending() const { return reconnectTimer.isActive(); }

    const std::string id;
    const std::string ownerId;
    const std::string roomId;
    const std::string httpUrl;
    const std::string webSocketUrl;
    AuthToken authToken;
    std::shared_ptr<HTTP::Client> httpClient;
    // Set once the service has been asked to destroy it, so a failed start does not ask twice.
    bool destroyRequested = false;

Q_SIGNALS:
    void MessageReceived(std::string message);
    // The WebSocket is open (again); frames sent before were lost.
    void WebSocketOpened();

public Q_SLOTS:
    void ConnectWebSocket();

private Q_SLOTS:
    void WebSocketConnected();
    void WebSocketClosed();
    void WebSocketError(QAbstractSocket::SocketError error);
    void WebSocketTextMessageReceived(const QString& message);

private:
    void ArmReconnect();

    QWebSocket webSocket;
    QTimer reconnectTimer;
    ConnectionAttempts attempts;
};

} // namespace Halvoren::Backend
