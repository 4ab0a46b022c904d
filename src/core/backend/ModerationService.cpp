#include "backend/ModerationService.h"

#include <atomic>

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrl>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/transport/HttpHelpers.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "log/OutageLog.h"

namespace Halvoren::Backend {

namespace {

const std::string kCategory = "ModerationService";

std::atomic<long long> moderationReconnectDelayMs{ModerationService::kReconnectDelay.count()};

} // namespace

ModerationService::ModerationService(std::string roomId)
    : roomId_(std::move(roomId)), socket_(QString(), QWebSocketProtocol::Version13)
{
    LOG(Logger::Debug, kCategory, "Starting...");
    reconnectTimer_.setSingleShot(true);
    // In place before the first attempt: opening is asynchronous. Frames are routed once for the
    // service's whole life, so a reconnected socket does not deliver them twice.
    connect(&reconnectTimer_, &QTimer::timeout, this, &ModerationService::ConnectToWebsocket);
    connect(&socket_, &QWebSocket::connected, this, &ModerationService::OnWebSocketConnected);
    connect(&socket_, &QWebSocket::disconnected, this, &ModerationService::OnWebSocketClosed);
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &ModerationService::OnWebSocketError);
    connect(&socket_, &QWebSocket::textMessageReceived, this, &ModerationService::OnTextMessageReceived);
    ConnectToWebsocket();
}

ModerationService::~ModerationService()
{
    // No reconnection from the close this causes.
    disconnect(&socket_, nullptr, this, nullptr);
    reconnectTimer_.stop();
    socket_.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Deleting ModerationService"));
}

std::chrono::milliseconds ModerationService::ReconnectDelay()
{
    return std::chrono::milliseconds(moderationReconnectDelayMs.load());
}

void ModerationService::SetReconnectDelayForTesting(std::chrono::milliseconds delay)
{
    moderationReconnectDelayMs = delay.count();
}

void ModerationService::ConnectToWebsocket()
{
    if (roomId_.empty())
        return;
    auto backend = BackendAPIService::Instance();
    // Read anew on every attempt: a reconnection goes out with the token as it is now.
    const std::optional<AuthToken> token = backend->GetAuthProvider()->GetAccessToken();
    const std::string host = backend->GetHostname();
    if (!token || host.empty())
        return;

    // The room id is one query value whatever it holds.
    const QByteArray address = "wss://" + QByteArray::fromStdString(host) + ":"
                               + QByteArray::fromStdString(backend->GetPort()) + "/moderation/websocket?roomId="
                               + QUrl::toPercentEncoding(QString::fromStdString(roomId_)) + "&capabilities=2";
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Diagnostics::GetUserAgent()));
    token->SetRequestAuthHeader(request);
    LOG(Logger::Debug, kCategory, "Connecting to URL: %s", address.constData());
    attempts_.Opening("Service at " + HTTP::ServerOf(url));
    socket_.open(request);
}

void ModerationService::OnWebSocketConnected()
{
    LOG(Logger::Debug, kCategory, "Connected");
    attempts_.Connected();
    if (connectedBefore_)
        Q_EMIT Reconnected();
    connectedBefore_ = true;
}

Logger::Level ModerationService::AttemptEnded()
{
    attempts_.Ended(socket_.errorString().toStdString());
    return attempts_.Level(Logger::Error);
}

void ModerationService::OnWebSocketClosed()
{
    // Application close codes (4000 and up) have no enumerator in Qt's close-code type: keep an int.
    const int code = socket_.closeCode();
    if (code == QWebSocketProtocol::CloseCodeNormal)
        return;
    LOG(AttemptEnded(), kCategory, "WebSocket closed abnormally, attempting reconnection: code=%i %s", code,
        socket_.closeReason().toUtf8().constData());
    ScheduleReconnect();
}

void ModerationService::OnWebSocketError(QAbstractSocket::SocketError error)
{
    LOG(AttemptEnded(), kCategory, "WebSocket error, attempting reconnection: state=%i code=%i %s",
        static_cast<int>(socket_.state()), static_cast<int>(error), socket_.errorString().toUtf8().constData());
    ScheduleReconnect();
}

void ModerationService::ScheduleReconnect()
{
    // An error and the close that follows it share the one timer: one attempt after the later.
    reconnectTimer_.stop();
    reconnectTimer_.setSingleShot(true);
    reconnectTimer_.start(ReconnectDelay());
}

bool ModerationService::IsConnected() const
{
    return socket_.state() == QAbstractSocket::ConnectedState;
}

QString ModerationService::GetTimestamp()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

bool ModerationService::Send(const char* type, const char* action, const QJsonObject& data, bool withRoomId)
{
    if (!IsConnected()) {
        LOG(Logger::Warning, kCategory, "Request not sent, the channel is not connected: type=%s action=%s", type,
            action);
        return false;
    }
    QJsonObject message{{"type", QLatin1String(type)},
                        {"action", QLatin1String(action)},
                        {"timestamp", GetTimestamp()}};
    if (!data.isEmpty())
        message.insert("data", data);
    if (withRoomId)
        message.insert("roomId", QString::fromStdString(roomId_));
    const QByteArray frame = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (socket_.sendBinaryMessage(frame) != frame.size()) {
        LOG(Logger::Warning, kCategory, "Request not sent: type=%s action=%s", type, action);
        return false;
    }
    return true;
}

bool ModerationService::EndRoomSession()
{
    return Send("room", "roomEndSession", {}, false);
}

bool ModerationService::DnDRequestLockdownChange(bool lockdown)
{
    return Send("dnd", lockdown ? "startLockdown" : "stopLockdown", {}, false);
}

bool ModerationService::DnDApproveAccess(const std::string& profileId)
{
    return Send("dnd", "approve", {{"profileId", QString::fromStdString(profileId)}}, false);
}

bool ModerationService::DnDDenyAccess(const std::string& profileId)
{
    return Send("dnd", "deny", {{"profileId", QString::fromStdString(profileId)}}, false);
}

bool ModerationService::DnDRequestAccess()
{
    return Send("dnd", "requestAccess", {}, false);
}

bool ModerationService::AttachDevice(const std::string& code, bool reusable)
{
    return Send("device", "deviceAttachToRoom", {{"code", QString::fromStdString(code)}, {"reusable", reusable}}, true);
}

bool ModerationService::ApproveDevice(const std::string& deviceCodeId, bool approved)
{
    return Send("device", "deviceAttacherUpdate",
                {{"approved", approved}, {"deviceCodeId", QString::fromStdString(deviceCodeId)}}, true);
}

int ModerationService::DnDGetAccessParticipantListCount() const
{
    const std::lock_guard lock(listMutex_);
    return static_cast<int>(waitingList_.size());
}

QList<std::shared_ptr<WaitingParticipantItem>> ModerationService::DnDGetAccessRequestParticipants() const
{
    const std::lock_guard lock(listMutex_);
    return waitingList_;
}

void ModerationService::DnDAddAccessParticipant(const QString& id, const QString& name, const QString& email,
                                                AuthMethodType authMethod)
{
    {
        const std::lock_guard lock(listMutex_);
        waitingList_.append(std::make_shared<WaitingParticipantItem>(id, name, email, authMethod));
    }
    Q_EMIT DnDAccessParticipantListChanged();
}

void ModerationService::DnDRemoveAccessParticipant(const QString& id, WaitingParticipantState state)
{
    {
        const std::lock_guard lock(listMutex_);
        waitingList_.removeIf([&](const std::shared_ptr<WaitingParticipantItem>& item) {
            if (item->GetId() != id)
                return false;
            item->SetWaitState(state);
            return true;
        });
    }
    Q_EMIT DnDAccessParticipantListChanged();
}

void ModerationService::DnDClearAccessParticipants(WaitingParticipantState state)
{
    {
        const std::lock_guard lock(listMutex_);
        for (const auto& item : waitingList_)
            item->SetWaitState(state);
        waitingList_.clear();
    }
    Q_EMIT DnDAccessParticipantListChanged();
}

} // namespace Halvoren::Backend
