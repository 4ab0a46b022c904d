#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWebSocketProtocol>

#include "support/FakeService.h"

class QWebSocket;

namespace Halvoren::Test {

// The service's moderation channel on a FakeService: records every handshake and every frame the
// client sends, pushes scripted frames, closes with a chosen code, refuses handshakes or drops the
// connection without a close frame. Same thread rules as FakeService.
class FakeModeration : public QObject {
public:
    static inline const QString kPath = QStringLiteral("/moderation/websocket");

    // Any secure WebSocket of the fake speaks the same way; the path picks which.
    explicit FakeModeration(FakeService& service, const QString& path = kPath);
    ~FakeModeration() override;

    // Handshakes from now on are answered with this status instead of the upgrade; nullopt accepts.
    void RefuseHandshakes(std::optional<int> status) { refusal = status; }

    // Every upgrade request that reached the path, refused ones included, in order.
    const std::vector<ReceivedRequest>& Handshakes() const { return handshakes; }
    size_t Connections() const { return sockets.size(); }
    bool WaitForHandshakes(size_t count, int timeoutMs = kWaitMs) const;
    bool WaitForConnections(size_t count, int timeoutMs = kWaitMs) const;

    // The client's frames over all connections, in arrival order; text frames are kept apart.
    const std::vector<QByteArray>& BinaryFrames() const { return binaryFrames; }
    const std::vector<QString>& TextFrames() const { return textFrames; }
    bool WaitForBinaryFrames(size_t count, int timeoutMs = kWaitMs) const;
    bool WaitForTextFrames(size_t count, int timeoutMs = kWaitMs) const;
    // Sees every text frame after it is recorded, to answer it with Reply.
    void OnText(std::function<void(const QString&)> handler) { textHandler = std::move(handler); }
    // On the connection whose text frame is being handled.
    void Reply(const QJsonObject& message);
    // Close code and reason of every connection that ended, in order.
    const std::vector<std::pair<int, QString>>& Closes() const { return closes; }

    // On the newest connection.
    void Push(const QByteArray& text);
    void Push(const QJsonObject& message);
    // On every open connection, as the service tells every participant of a room.
    void PushToAll(const QJsonObject& message);
    // Any code, an application's (4000 to 4999) included; those are outside Qt's enumeration.
    void Close(int code, const QString& reason = {});
    void Drop();
    bool IsOpen() const;

private:
    QWebSocket* Newest() const;

    std::optional<int> refusal;
    std::vector<ReceivedRequest> handshakes;
    std::vector<QPointer<QWebSocket>> sockets;
    std::vector<QByteArray> binaryFrames;
    std::vector<QString> textFrames;
    std::function<void(const QString&)> textHandler;
    QPointer<QWebSocket> textSender;
    std::vector<std::pair<int, QString>> closes;
};

} // namespace Halvoren::Test
