#include "SingleInstance.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include "HalvorenApp.h"
#include "log/Logger.h"
#include "modules/LinkHandler/LinkUserActivity.h"
#include "windows/MainWindow/MainWindow.h"

namespace {

const QString socketName = QStringLiteral("studio.halvoren.Halvoren");
constexpr int kWaitMs = 1000;
// A peer that neither finishes its message nor leaves is dropped after this.
constexpr int kSlowPeerMs = 5000;

} // namespace

SingleInstance::~SingleInstance() = default;

std::shared_ptr<SingleInstance> SingleInstance::Instance()
{
    if (!instance)
        instance.reset(new SingleInstance());
    return instance;
}

QString SingleInstance::ServerName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? socketName : folder + u'/' + socketName;
}

bool SingleInstance::SendURLToPrimaryInstance(const QUrl& url)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(kWaitMs)) {
        LOG(Halvoren::Logger::Debug, "SingleInstance", "No existing instance found");
        return false;
    }
    QDataStream stream(&socket);
    stream << url;
    socket.waitForBytesWritten(kWaitMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWaitMs);
    return true;
}

bool SingleInstance::StartServer()
{
    if (server && server->isListening())
        return true;
    LOG(Halvoren::Logger::Debug, "SingleInstance", "Starting instance server");
    server = std::make_unique<QLocalServer>();
    // The socket is this user's alone.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstance::HandleConnection);
    const QString name = ServerName();
    // A name nobody answers on was left by a run that ended without closing it. Listening with socket
    // options would also silently take over the name of a live instance, so that is asked first.
    QLocalSocket probe;
    probe.connectToServer(name);
    bool listening = false;
    if (probe.waitForConnected(kWaitMs)) {
        LOG(Halvoren::Logger::Info, "SingleInstance", "Another instance is listening");
    } else {
        if (QFileInfo::exists(name)) {
            LOG(Halvoren::Logger::Info, "SingleInstance", "Removing a stale instance socket");
            QLocalServer::removeServer(name);
        }
        listening = server->listen(name);
    }
    if (!listening) {
        LOG(Halvoren::Logger::Error, "SingleInstance", "Failed to start instance server");
        return false;
    }
    return true;
}

void SingleInstance::HandleConnection()
{
    QLocalSocket* socket = server ? server->nextPendingConnection() : nullptr;
    if (!socket) {
        LOG(Halvoren::Logger::Error, "SingleInstance", "No incoming connection available");
        return;
    }
    LOG(Halvoren::Logger::Debug, "SingleInstance", "Incoming connection received");
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Read as the bytes come, never waiting on the GUI thread. A peer that leaves before its message
    // is complete, or stalls, counts as having sent no URL.
    auto finished = std::make_shared<bool>(false);
    auto finish = [this, socket, finished](std::optional<QUrl> url) {
        if (*finished)
            return;
        *finished = true;
        if (url)
            Deliver(*url);
        socket->disconnectFromServer();
    };
    auto read = [socket, finish] {
        if (const std::optional<std::optional<QUrl>> message = ReadMessage(socket))
            finish(*message);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, [read, finish] {
        read();
        finish(QUrl());
    });
    QTimer::singleShot(kSlowPeerMs, socket, [finish] { finish(QUrl()); });
    read();
}

// Nothing while the message is incomplete; an empty optional inside for a message that is dropped.
std::optional<std::optional<QUrl>> SingleInstance::ReadMessage(QLocalSocket* socket)
{
    const qint64 available = socket->bytesAvailable();
    if (available < 4)
        return std::nullopt;
    LOG(Halvoren::Logger::Debug, "SingleInstance", "%lld bytes available", static_cast<long long>(available));
    const QByteArray head = socket->peek(4);
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    // QDataStream writes a null URL as the length 0xffffffff and no bytes.
    const qint64 needed = length == 0xffffffffu ? 4 : 4 + static_cast<qint64>(length);
    if (needed > kMaxMessageSize) {
        LOG(Halvoren::Logger::Error, "SingleInstance", "A message of %u bytes is too long; dropped", length);
        return std::optional<QUrl>();
    }
    if (available < needed)
        return std::nullopt;
    const QByteArray message = socket->read(needed);
    QDataStream stream(message);
    QUrl url;
    stream >> url;
    return std::optional<QUrl>(url);
}

void SingleInstance::Deliver(const QUrl& url)
{
    LOG(Halvoren::Logger::Debug, "SingleInstance", "Received URI: %s", url.toEncoded().constData());
    Q_EMIT URLReceived(url);
    if (urlHandler) {
        urlHandler(url);
        return;
    }
    HalvorenApp* app = HalvorenApp::Instance();
    const std::shared_ptr<MainWindow> window = app ? app->GetMainWindow().lock() : nullptr;
    if (!window)
        return;
    if (!url.isEmpty()) {
        if (const std::optional<Halvoren::LinkUserActivity> link = Halvoren::LinkUserActivity::Create(url))
            window->HandleLink(*link);
        else
            LOG(Halvoren::Logger::Error, "SingleInstance", "Failed to parse URI: %s", url.toEncoded().constData());
    }
    window->raise();
    window->requestActivate();
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
}
