/*
 * Keeps one sidecar's WebSocket connected and sends its HTTP posts. ConnectWebSocket checks the
 * address, puts the current token on the handshake and opens the socket; the socket's signals then
 * pass the opening and the messages on to listeners or, after a failure, start a timer that calls
 * ConnectWebSocket again. The constructor only wires this up, so the first connection has to be
 * asked for. The HTTP client is built once, which is why a new token must reach its adapter as
 * well as the copy kept for handshakes.
 */
#include "backend/Sidecar.h"

#include <atomic>
#include <stdexcept>

#include <QNetworkRequest>
#include <QUrl>

#include "backend/AuthRequestAdapter.h"
#include "backend/BackendAPIService.h"
#include "backend/SeparateClient.h"
#include "backend/TokenDestination.h"
#include "backend/transport/Client.h"
#include "backend/transport/HttpHelpers.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

namespace {

const std::string kCategory = "RemoteApp";

// Held in milliseconds and read when the timer is started; changing it does not affect a wait
// already running.
std::atomic<long long> sidecarReconnectDelayMs{Sidecar::kReconnectDelay.count()};

std::string SchemeOf(const std::string& url)
{
    return QUrl(QString::fromStdString(url), QUrl::TolerantMode).scheme().toStdString();
}

} // namespace

std::chrono::milliseconds Sidecar::ReconnectDelay()
{
    return std::chrono::milliseconds(sidecarReconnectDelayMs.load());
}

void Sidecar::SetReconnectDelayForTesting(std::chrono::milliseconds delay)
{
    sidecarReconnectDelayMs = delay.count();
}

Sidecar::Sidecar(const Params& params)
    : id(params.id)
    , ownerId(params.ownerId)
    , roomId(params.roomId)
    , httpUrl(params.httpUrl)
    , webSocketUrl(params.webSocketUrl)
    , authToken(params.authToken)
    , httpClient(MakeSeparateClient(params.authToken, params.httpUrl, "RemoteApp"))
    , webSocket(QString(), QWebSocketProtocol::Version13)
{
    connect(&webSocket, &QWebSocket::connected, this, &Sidecar::WebSocketConnected);
    connect(&webSocket, &QWebSocket::disconnected, this, &Sidecar::WebSocketClosed);
    // QWebSocket::error names both a getter and a signal, so the signal is picked by its argument
    // type.
    connect(&webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &Sidecar::WebSocketError);
    connect(&webSocket, &QWebSocket::textMessageReceived, this, &Sidecar::WebSocketTextMessageReceived);
    reconnectTimer.setSingleShot(true);
    connect(&reconnectTimer, &QTimer::timeout, this, &Sidecar::ConnectWebSocket);
}

Sidecar::~Sidecar()
{
    reconnectTimer.stop();
    webSocket.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("destroyed"));
    // The socket member outlives this body: none of its signals may reach a half-gone sidecar.
    disconnect(&webSocket, nullptr, this, nullptr);
    disconnect(&reconnectTimer, nullptr, this, nullptr);
}

void Sidecar::ConnectWebSocket()
{
    LOG(Logger::Debug, kCategory, "Connecting to WebSocket URL: %s", webSocketUrl.c_str());
    // The handshake carries the token: only over wss to the service's own hosts, and an empty
    // address is no address.
    const QUrl url(QString::fromStdString(webSocketUrl), QUrl::TolerantMode);
    const std::string refusal =
        TokenDestinationRefusal(url, QStringLiteral("wss"), BackendAPIService::Instance()->GetConnectionInfo());
    if (!refusal.empty()) {
        LOG(Logger::Error, kCategory, "Refusing the sidecar's WebSocket address: %s", refusal.c_str());
        // The timer is not started here, so a refused address is not retried until something calls
        // this slot again.
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Diagnostics::GetUserAgent()));
    // Read anew at each attempt, so a reconnection uses the token last given to SetAuthToken.
    authToken.SetRequestAuthHeader(request);
    attempts.Opening("Sidecar at " + HTTP::ServerOf(request.url()));
    webSocket.open(request);
}

qint64 Sidecar::SendMessage(const std::string& message)
{
    return webSocket.sendTextMessage(QString::fromStdString(message));
}

void Sidecar::SetAuthToken(const AuthToken& token)
{
    // Counts from the next handshake; a socket already open stays as it is. The cast below gives
    // null if the client's adapter is of another kind, and then just this copy changes.
    authToken = token;
    if (auto adapter = std::dynamic_pointer_cast<AuthRequestAdapter>(httpClient->GetRequestAdapter()))
        adapter->SetToken(token);
}

bool Sidecar::HasSecureHttpUrl() const
{
    return SchemeOf(httpUrl) == "https";
}

QFuture<HTTP::Response> Sidecar::PostWithToken(const std::string& path, const QByteArray& body)
{
    // The refusal comes back as a failed future, so callers handle it in the same place as a
    // failed request. Only the scheme is checked here; whether the token goes along is settled by
    // the client's adapter.
    if (!HasSecureHttpUrl()) {
        LOG(Logger::Error, kCategory, "Refusing the sidecar's address: https required (scheme \"%s\")",
            SchemeOf(httpUrl).c_str());
        return QtFuture::makeExceptionalFuture<HTTP::Response>(
            std::make_exception_ptr(std::runtime_error("Sidecar address is not https")));
    }
    return httpClient->Post(httpUrl + path, {}, body);
}

void Sidecar::WebSocketConnected()
{
    LOG(Logger::Debug, kCategory, "WebSocket connected");
    attempts.Connected();
    Q_EMIT WebSocketOpened();
}

void Sidecar::ArmReconnect()
{
    // One failure may report both an error and a close. Restarting the timer merges them into one
    // attempt: with the 2000 ms delay, an error at 0 ms and a close at 100 ms lead to a single
    // reconnection at 2100 ms.
    reconnectTimer.stop();
    reconnectTimer.start(ReconnectDelay());
}

void Sidecar::WebSocketClosed()
{
    const int code = webSocket.closeCode();
    // Code 1000 stops here, with no failure recorded and no timer started; 1001 (going away), for
    // example, goes on to reconnect.
    if (code == QWebSocketProtocol::CloseCodeNormal)
        return;
    attempts.Ended(webSocket.errorString().toStdString());
    LOG(attempts.Level(Logger::Error), kCategory, "WebSocket closed abnormally: code=%i, %s; attempting reconnection...",
        code, webSocket.closeReason().toUtf8().constData());
    ArmReconnect();
}

void Sidecar::WebSocketError(QAbstractSocket::SocketError error)
{
    // Also reached by attempts that never got a connection, such as an unreachable host, so those
    // are retried too.
    attempts.Ended(webSocket.errorString().toStdString());
    LOG(attempts.Level(Logger::Error), kCategory, "WebSocket error: code=%i, %s; state=%i; attempting reconnection...",
        int(error), webSocket.errorString().toUtf8().constData(), int(webSocket.state()));
    ArmReconnect();
}

void Sidecar::WebSocketTextMessageReceived(const QString& message)
{
    Q_EMIT MessageReceived(message.toStdString());
}

} // namespace Halvoren::Backend
