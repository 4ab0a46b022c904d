/*
 * Talks to Janus over one WebSocket, turning its asynchronous messages into calls that wait. The
 * handler set up in Open queues incoming objects, and Request sends a message and takes its answer
 * out of that queue. Open comes first, then CreateSession, whose id Send adds to later messages,
 * then Attach for the handle that PluginMessage and Trickle need.
 */
#include "support/JanusSignalling.h"

#include <QNetworkRequest>
#include <QTest>
#include <QWebSocketHandshakeOptions>

namespace Halvoren::Test {

bool JanusSignalling::Open(const std::string& url)
{
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("janus-protocol")});
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
        auto message = json::parse(text.toStdString(), nullptr, false);
        // Malformed or non-object text is dropped here, so predicates can call value() on whatever
        // is queued.
        if (message.is_object())
            incoming_.push_back(std::move(message));
    });
    socket_.open(QNetworkRequest(QUrl(QString::fromStdString(url))), options);
    return Test::WaitFor([&] { return socket_.state() == QAbstractSocket::ConnectedState; }, kTimeoutMs);
}

uint64_t JanusSignalling::CreateSession()
{
    const auto created = Request({{"janus", "create"}});
    session_ = created.is_object() && created.contains("data") ? created["data"].value("id", uint64_t(0)) : 0;
    if (session_) {
        // Without this a second session would leave two handlers on the timer and send each
        // keepalive twice.
        QObject::disconnect(&keepAlive_, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&keepAlive_, &QTimer::timeout, [this] { Send({{"janus", "keepalive"}}); });
        keepAlive_.start(20000);
    }
    return session_;
}

uint64_t JanusSignalling::Attach()
{
    const auto attached = Request({{"janus", "attach"}, {"plugin", "janus.plugin.videoroom"}});
    return attached.is_object() && attached.contains("data") ? attached["data"].value("id", uint64_t(0)) : 0;
}

JanusSignalling::json JanusSignalling::Request(json request)
{
    const std::string transaction = "t" + std::to_string(++nextTransaction_);
    request["transaction"] = transaction;
    Send(std::move(request));
    // The "ack" carries the same transaction, so it is told apart by its type and stays in the
    // queue.
    return WaitFor([&](const json& message) {
        return message.value("transaction", "") == transaction && message.value("janus", "") != "ack";
    });
}

void JanusSignalling::Send(json request)
{
    if (!request.contains("transaction"))
        request["transaction"] = "t" + std::to_string(++nextTransaction_);
    // session_ is 0 until the first create succeeds, so that request goes out without a
    // session_id.
    if (session_ && !request.contains("session_id"))
        request["session_id"] = session_;
    socket_.sendTextMessage(QString::fromStdString(request.dump()));
}

JanusSignalling::json JanusSignalling::PluginMessage(uint64_t handle, json body, std::optional<json> jsep)
{
    json request {{"janus", "message"}, {"handle_id", handle}, {"body", std::move(body)}};
    if (jsep)
        request["jsep"] = std::move(*jsep);
    return Request(std::move(request));
}

void JanusSignalling::Trickle(uint64_t handle, json candidate)
{
    Send({{"janus", "trickle"}, {"handle_id", handle}, {"candidate", std::move(candidate)}});
}

} // namespace Halvoren::Test
