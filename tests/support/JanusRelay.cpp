/*
 * Puts a recording hop between WebSocket clients and a Janus server. Accept pairs an incoming
 * socket with an outgoing one in a Link, whose handlers forward text frames and keep a parsed copy
 * in sent or received; Request and AnswerTo search those copies afterwards. Everything runs on Qt
 * signals, so frames move only while the event loop does. Listen has to come before Url, which
 * reads the port from the server that Listen creates.
 */
#include "support/JanusRelay.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <QWebSocketServer>

namespace Halvoren::Test {

namespace {
const QString kProtocol = QStringLiteral("janus-protocol");

// Malformed text gives a discarded value instead of an exception. It is not an object, so the
// searches pass over it, while the raw text is still forwarded.
nlohmann::json Parse(const QString& text)
{
    return nlohmann::json::parse(text.toStdString(), nullptr, false);
}
} // namespace

struct JanusRelay::Link {
    std::unique_ptr<QWebSocket> client;
    std::unique_ptr<QWebSocket> janus = std::make_unique<QWebSocket>();
    std::deque<QString> waiting; // from the client before Janus accepted the connection
    std::vector<json> sent;
    std::vector<json> received;

    // The vectors are declared after the sockets and so are destroyed first; a signal emitted
    // while a socket closes would otherwise reach them through the handlers.
    ~Link()
    {
        // No handler may run on a half-destroyed link.
        client->disconnect();
        janus->disconnect();
    }
};

JanusRelay::JanusRelay(std::string janusUrl) : janusUrl(std::move(janusUrl)) {}

JanusRelay::~JanusRelay()
{
    // The sockets are children of the server that handed them out. The links own them as well, so
    // they must delete them before the server can.
    links.clear();
    server.reset();
}

bool JanusRelay::Listen()
{
    server = std::make_unique<QWebSocketServer>(QStringLiteral("relay"), QWebSocketServer::NonSecureMode);
    server->setSupportedSubprotocols({kProtocol});
    QObject::connect(server.get(), &QWebSocketServer::newConnection, server.get(), [this] { Accept(); });
    return server->listen(QHostAddress::LocalHost, 0);
}

std::string JanusRelay::Url() const
{
    return "ws://127.0.0.1:" + std::to_string(server->serverPort());
}

void JanusRelay::Accept()
{
    while (QWebSocket* socket = server->nextPendingConnection()) {
        auto link = std::make_unique<Link>();
        // The handlers keep this pointer: it stays valid when links grows, because only the
        // unique_ptr moves, not the Link.
        Link* raw = link.get();
        raw->client.reset(socket);
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [raw](const QString& text) {
            raw->sent.push_back(Parse(text));
            if (raw->janus->state() == QAbstractSocket::ConnectedState)
                raw->janus->sendTextMessage(text);
            else
                raw->waiting.push_back(text);
        });
        QObject::connect(raw->janus.get(), &QWebSocket::connected, raw->janus.get(), [raw] {
            // Sends the queued frames in the order they came, before later ones are forwarded
            // directly.
            for (const QString& text : raw->waiting)
                raw->janus->sendTextMessage(text);
            raw->waiting.clear();
        });
        QObject::connect(raw->janus.get(), &QWebSocket::textMessageReceived, raw->janus.get(),
                         [raw](const QString& text) {
                             raw->received.push_back(Parse(text));
                             // After DropClients an answer from Janus is still recorded, just not
                             // passed on.
                             if (raw->client->state() == QAbstractSocket::ConnectedState)
                                 raw->client->sendTextMessage(text);
                         });
        QWebSocketHandshakeOptions options;
        options.setSubprotocols({kProtocol});
        raw->janus->open(QNetworkRequest(QUrl(QString::fromStdString(janusUrl))), options);
        links.push_back(std::move(link));
    }
}

void JanusRelay::DropClients()
{
    // The links stay in the vector, so connection numbers and ConnectionCount do not change.
    for (const auto& link : links)
        link->client->abort();
}

void JanusRelay::SendToClients(const std::string& text)
{
    for (const auto& link : links)
        if (link->client->state() == QAbstractSocket::ConnectedState)
            link->client->sendTextMessage(QString::fromStdString(text));
}

JanusRelay::json JanusRelay::Request(size_t connection, const json& fields) const
{
    if (connection >= links.size())
        return nullptr;
    for (const json& message : links[connection]->sent) {
        // A subset match: {"janus": "attach"} also finds an attach request with more members, and
        // an empty object finds the first recorded object.
        bool all = message.is_object();
        for (auto it = fields.begin(); all && it != fields.end(); ++it)
            all = message.contains(it.key()) && message.at(it.key()) == it.value();
        if (all)
            return message;
    }
    return nullptr;
}

JanusRelay::json JanusRelay::AnswerTo(size_t connection, const json& request) const
{
    if (connection >= links.size() || !request.is_object() || !request.contains("transaction"))
        return nullptr;
    for (const json& message : links[connection]->received)
        if (message.is_object() && message.value("transaction", json()) == request.at("transaction") &&
            message.value("janus", "") != "ack")
            return message;
    return nullptr;
}

} // namespace Halvoren::Test
