#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QAbstractSocket>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include "backend/ErrorEntity.h"
#include "backend/WaitingParticipantItem.h"
#include "backend/model/ChatMessageEntity.h"
#include "log/Logger.h"
#include "log/OutageLog.h"

namespace Halvoren::Backend {

// A room's live link to the service's moderation channel, one secure WebSocket per room session.
// The service pushes the room's events (waiting room, room state, end of session, chat, set-top
// devices, errors) and the client sends moderation requests as JSON objects:
//
//   handshake  wss://<host>:<port>/moderation/websocket?roomId=<room id, encoded>&capabilities=2
//              with the user agent and the access token (bearer header or "__Host-jwt" cookie)
//   server     {"type": "error"|"dnd"|"room"|"chat"|"device", "action": ..., "data": {...}} as text
//   client     {"action": ..., "data": {...}, "roomId": ..., "timestamp": ..., "type": ...} as one
//              compact binary frame, members in key order
//
// A close with 1000 is final; any other close or a socket error reconnects once, after 2,000 ms,
// with the token as it is then. Without a token (or host, or room id) nothing is opened, and the
// next room session makes a new service. Message content (names, e-mail addresses, chat text)
// never reaches the log: only types and actions do.
//
// Threads: made on the main thread, which owns the socket and the timer and emits every signal.
// The list lock guards only the waiting list, which the GUI may read from any thread; it is never
// held while DnDAccessParticipantListChanged is emitted.
class ModerationService : public QObject {
    Q_OBJECT
public:
    explicit ModerationService(std::string roomId);
    ~ModerationService() override;

    // Each returns whether the request went out; one made while the channel is down is not
    // queued, and is logged as lost.
    bool EndRoomSession();
    bool DnDRequestLockdownChange(bool lockdown);
    bool DnDApproveAccess(const std::string& profileId);
    bool DnDDenyAccess(const std::string& profileId);
    bool DnDRequestAccess();
    bool AttachDevice(const std::string& code, bool reusable);
    bool ApproveDevice(const std::string& deviceCodeId, bool approved);

    int DnDGetAccessParticipantListCount() const;
    // A copy of the list; it shares the items.
    QList<std::shared_ptr<WaitingParticipantItem>> DnDGetAccessRequestParticipants() const;

    bool IsConnected() const;
    bool IsReconnectPending() const { return reconnectTimer_.isActive(); }

    // Now in UTC, "yyyy-MM-ddTHH:mm:ss.zzzZ".
    static QString GetTimestamp();
    // A backend error text made fit to show: a known code after "errcode = " gives its own text.
    static std::string ParseErrorMessage(const std::string& text);

    // The pause before a reconnection; tests may shorten it.
    static constexpr std::chrono::milliseconds kReconnectDelay{2000};
    static std::chrono::milliseconds ReconnectDelay();
    static void SetReconnectDelayForTesting(std::chrono::milliseconds delay);

Q_SIGNALS:
    void ErrorReceived(const Halvoren::Backend::ErrorEntity& error);
    void DnDParticipantRequestedAccess(const std::string& profileId);
    void DnDParticipantApproved(const std::string& profileId);
    void DnDParticipantDenied(const std::string& profileId);
    void DnDParticipantLeft(const std::string& profileId);
    void DnDAccessParticipantListChanged();
    void DnDLockdownStatusChanged(bool lockdownEnabled);
    void RoomStateUpdated();
    void RoomParticipantsUpdated();
    void RoomPermissionsUpdated();
    void RoomEndSessionAccepted(const std::vector<std::string>& adminIds);
    void RoomSessionEnded();
    void ChatMessageCreated(const Halvoren::Backend::ChatMessageEntity& message);
    void ChatMessageUpdated(const Halvoren::Backend::ChatMessageEntity& message);
    void ChatMessageDeleted(const Halvoren::Backend::ChatMessageEntity& message);
    void ChatMessagesCleared();
    // The channel is open again after it was lost: what it carried meanwhile never came.
    void Reconnected();
    void OnDeviceLoginCodeAccepted();
    void OnDeviceLoginRequested(const std::string& deviceCodeId, const std::string& deviceName);
    void OnDeviceLoginApproved(const std::string& deviceName, bool approved);

private Q_SLOTS:
    void OnWebSocketConnected();
    void OnWebSocketClosed();
    void OnWebSocketError(QAbstractSocket::SocketError error);
    void OnTextMessageReceived(const QString& message);

private:
    void ConnectToWebsocket();
    void ScheduleReconnect();
    // Counts a failed attempt in the service's outage log; the level of the attempt's own line.
    Logger::Level AttemptEnded();
    bool Send(const char* type, const char* action, const QJsonObject& data, bool withRoomId);

    void ParseErrorMessage(const QJsonObject& message);
    void ParseDnDMessage(const QJsonObject& message);
    void ParseRoomMessage(const QJsonObject& message);
    void ParseChatMessage(const QJsonObject& message);
    void ParseDeviceMessage(const QJsonObject& message);

    void DnDAddAccessParticipant(const QString& id, const QString& name, const QString& email,
                                 AuthMethodType authMethod);
    void DnDRemoveAccessParticipant(const QString& id, WaitingParticipantState state);
    void DnDClearAccessParticipants(WaitingParticipantState state);

    const std::string roomId_;
    QWebSocket socket_;
    QTimer reconnectTimer_;
    ConnectionAttempts attempts_;
    bool connectedBefore_ = false;
    mutable std::mutex listMutex_;
    QList<std::shared_ptr<WaitingParticipantItem>> waitingList_;
};

// One error line for a message whose members could not be read; names its type and action only.
void LogMessageParseError(const QString& type, const QString& action);

} // namespace Halvoren::Backend
