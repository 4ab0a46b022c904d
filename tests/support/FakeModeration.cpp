/*
 * Scripts the server end of a WebSocket path on a FakeService and records what the client does
 * there. The service calls the handshake lambda first, which records the request and may refuse
 * it; an accepted socket then reaches the other lambda, which stores it and connects its signals.
 * Sending goes to the newest socket, to all open ones, or, for Reply, to the one that last sent
 * text.
 */
#include "support/FakeModeration.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QWebSocket>

namespace Halvoren::Test {

FakeModeration::FakeModeration(FakeService& service, const QString& path)
{
    // The service keeps both lambdas, and they capture this, so the object has to be alive
    // whenever a handshake for the path arrives.
    service.OnWebSocket(
        path,
        [this](QWebSocket* socket) {
            // Entries are never removed, so the size counts every connection ever accepted; a
            // destroyed socket leaves a null pointer in its place.
            sockets.emplace_back(socket);
            connect(socket, &QWebSocket::binaryMessageReceived, this,
                    [this](const QByteArray& frame) { binaryFrames.push_back(frame); });
            connect(socket, &QWebSocket::textMessageReceived, this,
                    [this, socket](const QString& frame) {
                        textFrames.push_back(frame);
                        // Set before the handler runs, so a Reply from inside it goes to the
                        // sender. If A sends text while B is newer, Reply answers A but Push still
                        // goes to B.
                        textSender = socket;
                        if (textHandler)
                            textHandler(frame);
                    });
            connect(socket, &QWebSocket::disconnected, this,
                    [this, socket] { closes.emplace_back(static_cast<int>(socket->closeCode()), socket->closeReason()); });
        },
        [this](const ReceivedRequest& request) -> std::optional<FakeResponse> {
            handshakes.push_back(request);
            if (refusal)
                return FakeResponse{*refusal, "refused", {}};
            return std::nullopt;
        });
}

FakeModeration::~FakeModeration()
{
    // The sockets are children of the service and can outlive this object; cutting their signals
    // here keeps a late frame or close from touching its vectors.
    for (const auto& socket : sockets) {
        if (socket)
            disconnect(socket, nullptr, this, nullptr);
    }
}

bool FakeModeration::WaitForHandshakes(size_t count, int timeoutMs) const
{
    // Counts are totals since construction, here and in the other waits: after 2 handshakes, wait
    // for 3 to see a new one.
    return WaitFor([&] { return handshakes.size() >= count; }, timeoutMs);
}

bool FakeModeration::WaitForConnections(size_t count, int timeoutMs) const
{
    return WaitFor([&] { return sockets.size() >= count; }, timeoutMs);
}

bool FakeModeration::WaitForBinaryFrames(size_t count, int timeoutMs) const
{
    return WaitFor([&] { return binaryFrames.size() >= count; }, timeoutMs);
}

bool FakeModeration::WaitForTextFrames(size_t count, int timeoutMs) const
{
    return WaitFor([&] { return textFrames.size() >= count; }, timeoutMs);
}

void FakeModeration::Reply(const QJsonObject& message)
{
    if (textSender)
        textSender->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

QWebSocket* FakeModeration::Newest() const
{
    // Null when the newest socket has been destroyed, even if an older one is still open; there is
    // no falling back to it.
    return sockets.empty() ? nullptr : sockets.back().data();
}

bool FakeModeration::IsOpen() const
{
    QWebSocket* socket = Newest();
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

void FakeModeration::Push(const QByteArray& text)
{
    if (QWebSocket* socket = Newest()) {
        socket->sendTextMessage(QString::fromUtf8(text));
        // Pushes the frame towards the network now instead of leaving it to a later turn of the
        // event loop.
        socket->flush();
    }
}

void FakeModeration::Push(const QJsonObject& message)
{
    Push(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void FakeModeration::PushToAll(const QJsonObject& message)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    for (const auto& socket : sockets) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->sendTextMessage(text);
            socket->flush();
        }
    }
}

void FakeModeration::Close(int code, const QString& reason)
{
    // Converted only where Qt takes it: a variable of the enumeration's type could not hold an
    // application's code (the sanitizers report the load of one).
    if (QWebSocket* socket = Newest())
        socket->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

void FakeModeration::Drop()
{
    if (QWebSocket* socket = Newest())
        socket->abort();
}

} // namespace Halvoren::Test
