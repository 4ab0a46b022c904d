/*
 * Keeps a websocket open to the moderation service for one room, sends requests over it and turns
 * pushed frames into Qt signals. The constructor wires the socket and the timer and makes the
 * first attempt; an error or an abnormal close starts the timer for another. Incoming text is
 * routed by its "type" and then its "action". Access events also change the waiting list, which
 * listMutex_ guards and whose change signal is emitted after the lock is released.
 */
#include "backend/ModerationService.h"

#include <atomic>
#include <map>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkRequest>
#include <QUrl>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/model/RecordingEntities.h"
#include "backend/transport/HttpHelpers.h"
#include "config/UntrustedJson.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"
#include "log/OutageLog.h"

namespace Halvoren::Backend {

namespace {

const std::string kCategory = "ModerationService";

// One value for all instances of the service, atomic so that it can be read and set from different
// threads.
std::atomic<long long> moderationReconnectDelayMs{ModerationService::kReconnectDelay.count()};

// Backend error codes with a text of their own for the user.
const std::map<std::string, std::string> errorsMap = {
    {"07350", "Trying to access a deactivated room"},
    {"09162", "Invalid code \u2013 please try again"},
    {"09164", "Couldn\u2019t connect \u2013 a room admin needs to join the session and approve your request"},
};

// Lenient readers: anything but the expected JSON type reads as empty.
QString Text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

QByteArray Utf8(const QString& text)
{
    // Callers use constData() on the returned temporary, which is valid only until the end of the
    // same statement.
    return text.toUtf8();
}

void LogUnsupportedAction(const char* family, const QString& type, const QString& action)
{
    LOG(Logger::Warning, kCategory, "Received a %s message with unsupported action type: %s (type %s)", family,
        Utf8(action).constData(), Utf8(type).constData());
}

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
    // QWebSocket::error names both a getter and a signal; qOverload picks the signal.
    connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &ModerationService::OnWebSocketError);
    connect(&socket_, &QWebSocket::textMessageReceived, this, &ModerationService::OnTextMessageReceived);
    ConnectToWebsocket();
}

ModerationService::~ModerationService()
{
    // No reconnection from the close this causes.
    disconnect(&socket_, nullptr, this, nullptr);
    // An attempt that is already pending must not fire either, so the timer stops before the
    // socket closes.
    reconnectTimer_.stop();
    socket_.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Deleting ModerationService"));
}

std::chrono::milliseconds ModerationService::ReconnectDelay()
{
    return std::chrono::milliseconds(moderationReconnectDelayMs.load());
}

void ModerationService::SetReconnectDelayForTesting(std::chrono::milliseconds delay)
{
    // Takes effect the next time a reconnection is scheduled; a timer already running keeps its
    // interval.
    moderationReconnectDelayMs = delay.count();
}

// Makes one attempt, both for the constructor and for the timer. It needs a room id, an access
// token and a host name; without one of them no socket is opened.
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
    // The bytes are encoded already: a room id of "a&b" stands in them as a%26b and must not be
    // encoded again. StrictMode turns a malformed address into an invalid URL rather than
    // repairing it.
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Diagnostics::GetUserAgent()));
    // The token goes into the request and not into the address, which the next line logs.
    token->SetRequestAuthHeader(request);
    LOG(Logger::Debug, kCategory, "Connecting to URL: %s", address.constData());
    // Told before open(), so that the Connected() or Ended() of this attempt comes after its
    // Opening().
    attempts_.Opening("Service at " + HTTP::ServerOf(url));
    socket_.open(request);
}

void ModerationService::OnWebSocketConnected()
{
    LOG(Logger::Debug, kCategory, "Connected");
    attempts_.Connected();
    // The first connection finds the flag false and emits nothing; each later one emits
    // Reconnected(), by which listeners can tell that pushed messages may have been missed in
    // between.
    if (connectedBefore_)
        Q_EMIT Reconnected();
    connectedBefore_ = true;
}

// Notes the end of the attempt with the socket's error text and returns the level for the caller's
// log line. Ended() comes first so that the level is asked for with this failure already noted.
Logger::Level ModerationService::AttemptEnded()
{
    attempts_.Ended(socket_.errorString().toStdString());
    return attempts_.Level(Logger::Error);
}

void ModerationService::OnWebSocketClosed()
{
    // Application close codes (4000 and up) have no enumerator in Qt's close-code type: keep an int.
    const int code = socket_.closeCode();
    // A normal close is final: it is neither noted as a failed attempt nor followed by a new one.
    // Another code, 4001 for example, counts as abnormal and is retried.
    if (code == QWebSocketProtocol::CloseCodeNormal)
        return;
    LOG(AttemptEnded(), kCategory, "WebSocket closed abnormally, attempting reconnection: code=%i %s", code,
        socket_.closeReason().toUtf8().constData());
    ScheduleReconnect();
}

// Retries whatever the kind of error; the code is only logged.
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
    // Starting anew replaces the earlier deadline. With a delay of 5000 ms, an error at 0 ms and a
    // close at 200 ms lead to one attempt at 5200 ms.
    reconnectTimer_.start(ReconnectDelay());
}

bool ModerationService::IsConnected() const
{
    // A socket still connecting or already closing counts as not connected, so Send() refuses in
    // those states.
    return socket_.state() == QAbstractSocket::ConnectedState;
}

QString ModerationService::GetTimestamp()
{
    // The trailing Z is plain text in the pattern and not worked out from the zone, so the time
    // must be taken in UTC. Twelve milliseconds after 07:08:09 ends in "T07:08:09.012Z".
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Wraps a request in the common envelope and hands it to the socket. True means that the socket
// took the whole frame, not that the service agreed; nothing is queued while disconnected, so a
// refused request has to be sent again by the caller.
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
    // The key is left out altogether when there is no data, as for EndRoomSession().
    if (!data.isEmpty())
        message.insert("data", data);
    // Only the device requests ask for this; the room id is also in the address the socket was
    // opened with.
    if (withRoomId)
        message.insert("roomId", QString::fromStdString(roomId_));
    const QByteArray frame = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The socket returns the number of bytes it accepted, so a smaller count means the frame did
    // not go out whole.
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

// Only asks for the change. DnDLockdownStatusChanged follows when the service pushes the matching
// action back.
bool ModerationService::DnDRequestLockdownChange(bool lockdown)
{
    return Send("dnd", lockdown ? "startLockdown" : "stopLockdown", {}, false);
}

// Leaves the waiting list alone: the entry goes when "participantApproved" is pushed for this id.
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
    // The same action name also arrives as a push, where it ends in OnDeviceLoginApproved.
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
    // Returns a copy of the list, which the caller can walk without the lock. The items themselves
    // are shared, so a state set later shows through the copy.
    return waitingList_;
}

void ModerationService::DnDAddAccessParticipant(const QString& id, const QString& name, const QString& email,
                                                AuthMethodType authMethod)
{
    {
        // The inner block releases the lock before the signal. A directly connected slot that asks
        // for the list would otherwise lock listMutex_ again on the same thread.
        const std::lock_guard lock(listMutex_);
        // Ids are not compared on entry, so a repeated request adds a second item;
        // DnDRemoveAccessParticipant() takes out every item with the id.
        waitingList_.append(std::make_shared<WaitingParticipantItem>(id, name, email, authMethod));
    }
    Q_EMIT DnDAccessParticipantListChanged();
}

void ModerationService::DnDRemoveAccessParticipant(const QString& id, WaitingParticipantState state)
{
    {
        const std::lock_guard lock(listMutex_);
        // The predicate also sets the final state on a match, so whoever still holds the item sees
        // why it left. With no match the list stays as it was, yet the change signal is still
        // emitted.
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
        // The state is set before clearing, since afterwards the items can no longer be reached
        // through the list.
        for (const auto& item : waitingList_)
            item->SetWaitState(state);
        waitingList_.clear();
    }
    Q_EMIT DnDAccessParticipantListChanged();
}

// The messages the service pushes, and what the room makes of them.
void LogMessageParseError(const QString& type, const QString& action)
{
    LOG(Logger::Error, kCategory, "Received a message that could not be parsed: type=%s action=%s",
        Utf8(type).constData(), Utf8(action).constData());
}

std::string ModerationService::ParseErrorMessage(const std::string& text)
{
    static const std::string kMarker = "errcode = ";
    const size_t marker = text.find(kMarker);
    if (marker == std::string::npos)
        return text;
    // Everything after the marker is the key: "errcode = 09164" finds its text, while "errcode =
    // 09164 (room)" does not and is returned whole.
    const auto known = errorsMap.find(text.substr(marker + kMarker.size()));
    return known == errorsMap.end() ? text : known->second;
}

void ModerationService::OnTextMessageReceived(const QString& text)
{
    QJsonParseError parseError {};
    // An empty optional and a null document are separate outcomes: the first just ends here, the
    // second is logged with the parser's reason.
    const auto parsed = UntrustedJson::ParseDocument(text.toUtf8(), UntrustedJson::kServiceSocket, kCategory,
                                                     "Moderation message", &parseError);
    if (!parsed)
        return;
    const QJsonDocument& document = *parsed;
    if (document.isNull()) {
        // The frame may hold anything a participant typed: only its size is logged.
        LOG(Logger::Error, kCategory, "Error parsing JSON: %s (%lld characters)",
            Utf8(parseError.errorString()).constData(), static_cast<long long>(text.size()));
        return;
    }
    // object() on a document that holds an array returns an empty object, which leaves the type
    // empty and leads to the last branch.
    const QJsonObject message = document.object();
    const QString type = Text(message, "type");
    LOG(Logger::Debug, kCategory, "Received message: type=%s action=%s", Utf8(type).constData(),
        Utf8(Text(message, "action")).constData());
    if (type == QLatin1String("error"))
        ParseErrorMessage(message);
    else if (type == QLatin1String("dnd"))
        ParseDnDMessage(message);
    else if (type == QLatin1String("room"))
        ParseRoomMessage(message);
    else if (type == QLatin1String("chat"))
        ParseChatMessage(message);
    else if (type == QLatin1String("device"))
        ParseDeviceMessage(message);
    else
        LOG(Logger::Warning, kCategory, "Received unsupported message type: %s", Utf8(type).constData());
}

// Reports the error to listeners in every case. A missing text is logged and sent on as empty, and
// internalCode keeps its default 0.
void ModerationService::ParseErrorMessage(const QJsonObject& message)
{
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    if (!data.value(QLatin1String("message")).isString())
        LogMessageParseError(QStringLiteral("error"), {});
    ErrorEntity error;
    error.code = Text(data, "statusCode").toStdString();
    // This calls the std::string overload, which replaces the text when it ends in a known code.
    error.message = ParseErrorMessage(Text(data, "message").toStdString());
    Q_EMIT ErrorReceived(error);
}

void ModerationService::ParseDnDMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    // Every listed field must be a string; a missing one is logged and read as empty.
    auto field = [&](const char* key) {
        const QJsonValue value = data.value(QLatin1String(key));
        // nullopt stands for a missing or non-string field, so an empty string is still a valid
        // value and is not logged.
        return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
    };
    auto removal = [&](WaitingParticipantState state, void (ModerationService::*signal)(const std::string&)) {
        const auto profileId = field("profileId");
        if (!profileId)
            LogMessageParseError(QStringLiteral("dnd"), action);
        // The item leaves the list first, and only then is the participant's own signal emitted. A
        // missing profileId is looked up as an empty id.
        DnDRemoveAccessParticipant(profileId.value_or(QString()), state);
        Q_EMIT(this->*signal)(profileId.value_or(QString()).toStdString());
    };

    if (action == QLatin1String("participantRequestedAccess")) {
        const auto profileId = field("profileId");
        const auto name = field("name");
        const auto email = field("email");
        const auto method = field("authenticationMethod");
        // The log line does not stop the request: the participant joins the list with the missing
        // fields empty.
        if (!profileId || !name || !email || !method)
            LogMessageParseError(QStringLiteral("dnd"), action);
        DnDAddAccessParticipant(profileId.value_or(QString()), name.value_or(QString()), email.value_or(QString()),
                                WaitingParticipantItem::GetAuthTypeFromString(method.value_or(QString())));
        Q_EMIT DnDParticipantRequestedAccess(profileId.value_or(QString()).toStdString());
    } else if (action == QLatin1String("participantApproved")) {
        removal(WaitingParticipantState::Approved, &ModerationService::DnDParticipantApproved);
    } else if (action == QLatin1String("participantDenied")) {
        removal(WaitingParticipantState::Denied, &ModerationService::DnDParticipantDenied);
    } else if (action == QLatin1String("participantLeft")) {
        removal(WaitingParticipantState::Left, &ModerationService::DnDParticipantLeft);
    } else if (action == QLatin1String("startLockdown")) {
        Q_EMIT DnDLockdownStatusChanged(true);
    } else if (action == QLatin1String("stopLockdown")) {
        // The end of the lockdown admits everybody still waiting.
        DnDClearAccessParticipants(WaitingParticipantState::Approved);
        // Emitted after the list has been emptied, so a directly connected slot finds nobody
        // waiting.
        Q_EMIT DnDLockdownStatusChanged(false);
    } else {
        LogUnsupportedAction("DnD", QStringLiteral("dnd"), action);
    }
}

// Most of these actions only announce that something changed, and their signals carry no data from
// the message. Only "roomEndSessionAccepted" has a payload that is read.
void ModerationService::ParseRoomMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    if (action == QLatin1String("roomStateUpdated")) {
        Q_EMIT RoomStateUpdated();
    } else if (action == QLatin1String("roomParticipantsUpdated")) {
        Q_EMIT RoomParticipantsUpdated();
    } else if (action == QLatin1String("roomPermissionsUpdated")) {
        Q_EMIT RoomPermissionsUpdated();
    } else if (action == QLatin1String("roomEndSessionAccepted")) {
        std::vector<std::string> admins;
        const QJsonArray ids = message.value(QLatin1String("data")).toObject().value(QLatin1String("adminsIds")).toArray();
        for (const QJsonValue& id : ids) {
            // Ids that are not strings are left out without a log line; the signal is emitted even
            // if none remain.
            if (id.isString())
                admins.push_back(id.toString().toStdString());
        }
        Q_EMIT RoomEndSessionAccepted(admins);
    } else if (action == QLatin1String("roomSessionEnded")) {
        Q_EMIT RoomSessionEnded();
    } else {
        LogUnsupportedAction("room", QStringLiteral("room"), action);
    }
}

void ModerationService::ParseChatMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    if (action == QLatin1String("chatMessagesCleared")) {
        Q_EMIT ChatMessagesCleared();
        return;
    }
    // Chosen first and used once at the end, so the payload is read in a single place for all
    // three actions.
    void (ModerationService::*signal)(const ChatMessageEntity&) = nullptr;
    if (action == QLatin1String("chatNewMessage"))
        signal = &ModerationService::ChatMessageCreated;
    else if (action == QLatin1String("chatMessageUpdated"))
        signal = &ModerationService::ChatMessageUpdated;
    else if (action == QLatin1String("chatMessageDeleted"))
        signal = &ModerationService::ChatMessageDeleted;
    if (!signal) {
        LogUnsupportedAction("room", QStringLiteral("chat"), action);
        return;
    }
    // No signal is emitted when the entity cannot be built from the event.
    if (auto chat = ChatMessageEntity::CreateFromEvent(message.value(QLatin1String("data")).toObject()))
        Q_EMIT(this->*signal)(*chat);
}

void ModerationService::ParseDeviceMessage(const QJsonObject& message)
{
    const QString action = Text(message, "action");
    if (action == QLatin1String("deviceCodeAccepted")) {
        Q_EMIT OnDeviceLoginCodeAccepted();
        return;
    }
    // After this check only two actions are left, which the final if and else rely on.
    if (action != QLatin1String("deviceAttached") && action != QLatin1String("deviceAttacherUpdate")) {
        LogUnsupportedAction("room", QStringLiteral("device"), action);
        return;
    }
    const QJsonObject data = message.value(QLatin1String("data")).toObject();
    // An empty or missing "data" ends here quietly, before an entity is built from it.
    if (data.isEmpty())
        return;
    const auto device = DeviceAttachEntity::Create(data);
    if (!device)
        return;
    if (action == QLatin1String("deviceAttached"))
        Q_EMIT OnDeviceLoginRequested(device->deviceCodeId, device->deviceName);
    else
        Q_EMIT OnDeviceLoginApproved(device->deviceName, device->deviceCodeApproved);
}

} // namespace Halvoren::Backend
