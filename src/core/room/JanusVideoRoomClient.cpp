/*
 * Opens the WebSocket to a Janus server, keeps a Janus session alive on it and routes traffic
 * between the server and four helper parts: join sequence, participants, publishing and room
 * events. StartConnection opens the socket, OnWebSocketConnected starts the join, and AdoptSession
 * takes over the new session's ID and starts the timers. A request gets its transaction ID in
 * ComposeMessage, and Send files that ID with a ResponseHandler in transactions_.
 * OnTextMessageReceived first deals with errors and unsolicited events, then looks the ID up so
 * that HandleResponse can call the right part. Failures go to the owning connection, which is held
 * weakly.
 */
#include "room/JanusVideoRoomClient.h"

#include <atomic>
#include <ctime>
#include <random>

#include <QMetaObject>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>
#include <QWebSocketHandshakeOptions>

#include "config/UntrustedJson.h"
#include "log/Logger.h"
#include "room/ICECandidate.h"
#include "room/JanusJoinSequence.h"
#include "room/JanusJson.h"
#include "room/JanusParticipants.h"
#include "room/JanusPublishing.h"
#include "room/JanusRoomEvents.h"
#include "room/RoomEnvironment.h"
#include "room/VideoRoomConnection.h"
#include "room/input/RemoteInputHandler.h"

namespace Halvoren {

// Returns false in every case, so that a response handler can log and reject a message in one
// statement: return UnexpectedContent("..."). The caller of HandleResponse then logs the message
// itself.
bool JanusJson::UnexpectedContent(const char* handler)
{
    // The category is spelled out because kCategory is declared only further down.
    LOG(Logger::Warning, "Signaling", "%s: unexpected message content", handler);
    return false;
}

using namespace JanusJson;

namespace {

const char* kCategory = "Signaling";
// Also the step at which timerEvent notices a lost pong or a silent server, so both limits below
// are detected up to one period late.
constexpr int kKeepAlivePeriodMs = 3000;
constexpr int kParticipantCheckPeriodMs = 10000;
// Checked only on keep-alive ticks: with a ping at 0 s and no pong, the ticks at 3, 6 and 9 s are
// within the limit and the one at about 12 s reports the failure.
constexpr int64_t kPongTimeoutMs = 10000;
constexpr int64_t kSilenceLimitMs = 20000;
constexpr int kJanusErrorNoSuchSession = 458;
constexpr size_t kLoggedMessageBytes = 1024;

// Guards the generator and its seeded flag together; GenerateTransactionID is a free function that
// any thread may call.
std::mutex generatorMutex;
std::mt19937 generator;
bool generatorSeeded = false;

} // namespace

// Shuffles the 62 letters and digits and takes the first 15, so no character occurs twice within
// one ID. Send uses the result as the key under which the reply's handler is found.
std::string GenerateTransactionID()
{
    std::lock_guard lock(generatorMutex);
    if (!generatorSeeded) {
        LOG(Logger::Debug, kCategory, "Initializing transaction ID generator");
        generator.seed(static_cast<uint32_t>(std::time(nullptr)));
        generatorSeeded = true;
    }
    std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (size_t i = 0; i + 1 < alphabet.size(); ++i) {
        // Picks from what is not yet placed, position i included: for i = 0 the offset is 0 to 61,
        // for the last step i = 60 it is 0 or 1. Offset 0 leaves the character where it is.
        std::uniform_int_distribution<size_t> draw(0, alphabet.size() - i - 1);
        const size_t j = draw(generator);
        if (j != 0)
            std::swap(alphabet[i], alphabet[i + j]);
    }
    return alphabet.substr(0, 15);
}

// The API token, and the room's pin and secret inside a plug-in body, are credentials.
std::string RedactSignalingText(const nlohmann::json& message)
{
    // Only an object can hold the keys looked for below; anything else is dumped as it is.
    if (!message.is_object())
        return Dump(message);
    // Works on a copy, since the caller's message is the one that goes to the server.
    nlohmann::json copy = message;
    if (copy.contains("token"))
        copy["token"] = "***";
    if (copy.contains("body") && copy["body"].is_object())
        for (const char* key : {"pin", "secret"})
            if (copy["body"].contains(key))
                copy["body"][key] = "***";
    return Dump(copy);
}

// Replaces the value of every "token" query item for the log. In "?token=abc&x=1" the key is found
// at 1 and the next '&' at 10, so 10 - 1 - 6 = 3 characters are replaced, giving "?token=***&x=1".
std::string RedactSignalingURL(const std::string& url)
{
    // A stream key travels as the "token" query item; it is a credential.
    const std::string key = "token=";
    std::string result = url;
    for (size_t at = result.find(key); at != std::string::npos; at = result.find(key, at + key.size())) {
        // Skips a key that merely ends in "token", such as "mytoken=": the item's name must follow
        // '?' or '&' or begin the text.
        if (at != 0 && result[at - 1] != '?' && result[at - 1] != '&')
            continue;
        const size_t end = result.find('&', at);
        // Without a following '&' the value runs to the end of the text. The search goes on just
        // behind the key, so a shorter or longer replacement does not upset it.
        result.replace(at + key.size(), (end == std::string::npos ? result.size() : end) - at - key.size(), "***");
    }
    return result;
}

// The owner is held weakly, so this client does not keep the connection alive, and each use has to
// lock it and cope with null. The helper parts receive a reference to a client still under
// construction; their constructors should do no more than keep it.
JanusVideoRoomClient::JanusVideoRoomClient(std::weak_ptr<VideoRoomConnection> owner, bool publishPrimaryStream,
                                           bool subscriptionsEnabled)
    : owner_(std::move(owner)),
      subscriptionsEnabled_(subscriptionsEnabled),
      publishPrimaryStream_(publishPrimaryStream),
      webSocket_(QString(), QWebSocketProtocol::Version13),
      join_(std::make_unique<JanusJoinSequence>(*this)),
      participants_(std::make_unique<JanusParticipants>(*this)),
      publishing_(std::make_unique<JanusPublishing>(*this)),
      events_(std::make_unique<JanusRoomEvents>(*this))
{
    // The error signal below is delivered through a queued connection, which stores its argument
    // in an event; Qt can do that only with a registered type.
    qRegisterMetaType<QAbstractSocket::SocketError>();
    connect(&webSocket_, &QWebSocket::connected, this, &JanusVideoRoomClient::OnWebSocketConnected);
    connect(&webSocket_, &QWebSocket::textMessageReceived, this, &JanusVideoRoomClient::OnTextMessageReceived);
    connect(&webSocket_, &QWebSocket::disconnected, this, &JanusVideoRoomClient::OnWebSocketClosed);
    connect(&webSocket_, &QWebSocket::pong, this, &JanusVideoRoomClient::OnPong);
    // Queued, so the handler runs from the event loop and not inside the socket's own call that
    // raised the error. The owner's reaction to a failure therefore does not re-enter the socket
    // at that point.
    connect(&webSocket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, &JanusVideoRoomClient::OnWebSocketError,
            Qt::QueuedConnection);
}

// Ends the timers and closes the socket but sends no destroy request. Once the ID is out of
// liveSessionIDs, a later AdoptSession for the same server may end the session if it is still
// listed in pastSessions.
JanusVideoRoomClient::~JanusVideoRoomClient()
{
    StopClient();
    // Without this, signals from the closing socket could still call slots of a client that is
    // being destroyed.
    webSocket_.disconnect(this);
    liveSessionIDs.erase(sessionId_);
}

std::string JanusVideoRoomClient::GetResponseHandlerName(ResponseHandler handler)
{
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a new enumerator that has no name here.
    switch (handler) {
    case NoHandler: return "NoHandler";
    case CreateSession: return "CreateSession";
    case PrimaryPluginAttach: return "PrimaryPluginAttach";
    case RoomExistence: return "RoomExistence";
    case CreateRoom: return "CreateRoom";
    case ParticipantList: return "ParticipantList";
    case PrimaryJoinRoom: return "PrimaryJoinRoom";
    case ParticipantListRefresh: return "ParticipantListRefresh";
    case SubscriptionPluginAttach: return "SubscriptionPluginAttach";
    case SubscriptionSDP: return "SubscriptionSDP";
    case OutgoingStreamPluginAttach: return "OutgoingStreamPluginAttach";
    case OutgoingStreamJoinRoom: return "OutgoingStreamJoinRoom";
    case OutgoingStreamPublish: return "OutgoingStreamPublish";
    case OutgoingStreamConfigurationUpdate: return "OutgoingStreamConfigurationUpdate";
    case StreamConfigure: return "StreamConfigure";
    }
    return "Unknown";
}

// Returns false when the owner is gone, the room ID is not a usable number or a required access
// token is missing. True means only that opening has begun; the outcome arrives later through
// OnWebSocketConnected, OnWebSocketClosed or OnWebSocketError.
bool JanusVideoRoomClient::StartConnection()
{
    auto connection = owner_.lock();
    if (!connection)
        return false;
    LOG(Logger::Debug, kCategory, "Opening Janus signaling channel");
    // Ends the timers and socket of an earlier attempt before its parameters are overwritten.
    // Timer IDs left in place would be lost when AdoptSession starts new ones.
    StopClient();
    connectionKind_ = connection->GetConnectionKind();
    serverKind_ = connection->GetServerParameters().serverKind;
    roomId_ = connection->GetRoomID();
    // Server kinds 2 and 3 address rooms by number, so the text must convert completely: "1234"
    // gives 1234, "12ab" stops at 'a' and is refused, and "abc" or an empty ID yields no number.
    // For other kinds the ID stays text and roomNumber_ is not touched.
    if (serverKind_ == 2 || serverKind_ == 3) {
        const char* begin = roomId_.c_str();
        char* end = nullptr;
        // strtoull sets errno on overflow but does not clear it on success, so a value left by an
        // earlier call would look like a range error.
        errno = 0;
        const unsigned long long number = std::strtoull(begin, &end, 10);
        if (end == begin || errno == ERANGE) {
            const char* reason = end == begin ? "no number" : "out of range";
            LOG(Logger::Error, kCategory, "Failed to parse room ID (%s): %s", roomId_.c_str(), reason);
            return false;
        }
        if (*end != '\0') {
            LOG(Logger::Error, kCategory, "Failed to parse room ID (%s)", roomId_.c_str());
            return false;
        }
        roomNumber_ = number;
    }
    userId_ = connection->GetUserID();
    primaryStreamId_ = connection->GetPrimaryOutgoingStreamID();
    primaryStreamName_ = connection->GetPrimaryOutgoingStreamName();
    const std::string url = connection->GetSignalingURL();
    signalingUrl_ = url;
    // Named without its query, which may carry a stream key.
    attempts_.Opening(
        "Media server at " +
        QUrl(QString::fromStdString(url)).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString().toStdString());
    LOG(Logger::Debug, kCategory, "Connecting to Janus signaling URL: %s", RedactSignalingURL(url).c_str());
    // For these kinds a missing token or PIN is only logged and the connection is still tried,
    // since a server may be set up without them.
    if (serverKind_ == 2 || serverKind_ == 3) {
        const auto& generic = connection->GetGenericParameters();
        if (generic.apiToken.empty())
            LOG(AttemptLevel(Logger::Warning), kCategory, "Janus API token not available");
        if (generic.pin.empty())
            LOG(AttemptLevel(Logger::Warning), kCategory, "Room PIN not available");
    }
    QNetworkRequest request(QUrl(QString::fromStdString(url), QUrl::TolerantMode));
    // Here the credential goes into the HTTP header of the handshake, not into the messages, so it
    // has to be present before the socket is opened.
    if (serverKind_ == 0 && connectionKind_ == 0) {
        const auto& token = connection->GetAccessToken();
        if (!token) {
            LOG(Logger::Error, kCategory, "Janus API token not available");
            return false;
        }
        token->SetRequestAuthHeader(request);
    }
    request.setRawHeader("User-Agent", QByteArray::fromStdString(RoomEnvironment::UserAgent()));
    QWebSocketHandshakeOptions options;
    // Janus's WebSocket transport expects this subprotocol to be offered in the handshake.
    options.setSubprotocols({QStringLiteral("janus-protocol")});
    webSocket_.open(request, options);
    return true;
}

// Runs for a first connection and for a reconnection alike. What belongs to the old connection is
// reset or set aside first; StartSession comes last because its exchange with the server builds on
// the cleared state.
void JanusVideoRoomClient::OnWebSocketConnected()
{
    LOG(Logger::Debug, kCategory, "Room WebSocket connected");
    attempts_.Connected();
    ++webSocketConnections_;
    join_->Reset();
    // The join lists who is still in the room; the streams of the others are removed then. Every
    // subscription ended with the old connection, and what came over them.
    for (const auto& id : participants_->KeepAsEarlier())
        RemoteInputHandler::Instance()->ForgetParticipant(id);
    join_->StartSession();
}

// Gives the request a fresh transaction ID, both inside the JSON for the server and beside it for
// Send to file. Every outgoing request has to pass through here, or its reply could not be
// matched.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposeMessage(const json& request)
{
    Message message;
    message.transaction = GenerateTransactionID();
    message.json = request;
    message.json["transaction"] = message.transaction;
    if (serverKind_ == 2) {
        // The token is read from the owner for each message, not kept in the client. If the owner
        // is gone or the token is empty, the message goes out without one.
        if (auto connection = owner_.lock()) {
            const std::string& token = connection->GetGenericParameters().apiToken;
            if (!token.empty())
                message.json["token"] = token;
        }
    }
    return message;
}

// Wraps a plug-in request in the Janus "message" envelope, addressed by session and by the handle
// of one plug-in attachment. The body must be a JSON object, because a field may be added to it
// here. sessionId_ is read now, so a message composed before AdoptSession carries the previous
// session.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposePluginMessage(uint64_t handleId, json body)
{
    if (serverKind_ == 0)
        body["client_version"] = "1.0";
    return ComposeMessage(
        json{{"janus", "message"}, {"session_id", sessionId_}, {"handle_id", handleId}, {"body", std::move(body)}});
}

// Writes the message and files its transaction with the handler for the reply. On failure nothing
// is filed and the owner is not told; callers that need that use SendWithFailCallback. True means
// handed to the socket, not received by the server.
bool JanusVideoRoomClient::Send(const Message& message, ResponseHandler handler)
{
    const std::string text = Dump(message.json);
    // Not written at all to a socket that is not connected: Qt would complain of each in its own log.
    if (webSocket_.state() != QAbstractSocket::ConnectedState ||
        webSocket_.sendTextMessage(QString::fromStdString(text)) == 0) {
        LOG(AttemptLevel(Logger::Error), kCategory, "Failed to send WebSocket message");
        return false;
    }
    // Onto the wire now rather than at the next pass of the event loop, which on the GUI thread may
    // come only after a whole frame: every round trip of a join would wait for one.
    webSocket_.flush();
    // Filed for NoHandler too, so that a reply nobody waits for is recognized and not logged as an
    // unknown transaction.
    transactions_.emplace(message.transaction, handler);
    LOG(Logger::Debug, kCategory, "Sent WebSocket message (response handler %s): %s",
        GetResponseHandlerName(handler).c_str(), RedactSignalingText(message.json).c_str());
    return true;
}

bool JanusVideoRoomClient::SendWithFailCallback(const Message& message, ResponseHandler handler)
{
    const bool sent = Send(message, handler);
    if (!sent)
        ReportConnectionFailure();
    return sent;
}

// Does nothing once the owner is gone. The owner may hear of the same trouble more than once, for
// instance from a failed send and then from the socket's own error.
void JanusVideoRoomClient::ReportConnectionFailure()
{
    if (auto connection = owner_.lock())
        connection->OnConnectionFailed();
}

// The order of the checks matters: errors, then events that concern a handle or the room, then
// acknowledgements, and only what is left is treated as the reply to a request.
void JanusVideoRoomClient::OnTextMessageReceived(const QString& text)
{
    participants_->LogSubscriptionCountIfChanged();
    // Set before parsing, so even a message that is then dropped counts as a sign of life for the
    // silence check in timerEvent.
    lastMessageTime_ = std::chrono::system_clock::now();
    const std::string utf8 = text.toStdString();
    const auto parsed = UntrustedJson::Parse(utf8, UntrustedJson::kSignaling, kCategory, "WebSocket message");
    if (parsed.verdict == UntrustedJson::Verdict::Malformed) {
        LOG(Logger::Warning, kCategory, "Ignoring malformed WebSocket message: %s",
            UntrustedJson::Excerpt(utf8, 512).c_str());
        return;
    }
    // Any other failed verdict ends here as well: parsed.value is used only after a successful
    // parse.
    if (!parsed)
        return;
    const json& message = parsed.value;
    // The server's text is shown cut short: an SDP or a large room's participant list would fill the log.
    const auto shown = [&utf8] { return UntrustedJson::Excerpt(utf8, kLoggedMessageBytes); };
    LOG(Logger::Debug, kCategory, "Received WebSocket message (%s, transaction %s): %s",
        String(message, "janus").c_str(), String(message, "transaction").c_str(), shown().c_str());
    const json& kind = Member(message, "janus");
    if (!kind.is_string()) {
        LOG(Logger::Debug, kCategory, "Ignoring non-Janus message");
        return;
    }
    const std::string& janus = kind.get_ref<const std::string&>();
    if (janus == "error") {
        LOG(Logger::Error, kCategory, "Received error message: %s", shown().c_str());
        const json& error = Member(message, "error");
        if (error.is_object() && error.contains("code")) {
            const int code = static_cast<int>(I64(error.at("code")));
            LOG(Logger::Error, kCategory, "Janus error: %d %s", code, String(error, "reason").c_str());
            // An unknown session does not fail the connection. AdoptSession may ask for the end of
            // a past session that the server has already dropped, and this is the answer to that.
            if (code == kJanusErrorNoSuchSession)
                return;
        }
        // Until the room connection has been reported an error means that the join failed, so the
        // owner is told; afterwards a single refused request is only logged. Either way the
        // handler filed for the transaction is not called.
        if (!join_->RoomConnectionReported())
            ReportConnectionFailure();
        return;
    }
    // In Janus events "sender" is the handle ID, which the participants part maps to a
    // subscription.
    if (janus == "webrtcup" && message.contains("sender")) {
        participants_->OnSubscriptionUp(U64(message.at("sender")));
        return;
    }
    if (janus == "hangup" && message.contains("sender")) {
        // "Close PC", "DTLS alert" and the like follow a leaving or our own close; failed checks end a
        // subscription that nothing else would bring back.
        const std::string participantId = participants_->GetRemoteParticipantIDForHandleID(U64(message.at("sender")));
        // Whatever the participant was let do came over that subscription, and ends with it.
        if (!participantId.empty())
            RemoteInputHandler::Instance()->ForgetParticipant(participantId);
        // Other reasons fall through; a hangup without a transaction then ends quietly at the
        // transaction check.
        if (!participantId.empty() && String(message, "reason") == "ICE failed") {
            participants_->ResubscribeAfterFailure(participantId, "Janus hung it up");
            return;
        }
    }
    if (janus == "slowlink")
        LOG(Logger::Warning, kCategory, "Janus reported connection trouble: %s", shown().c_str());
    if (janus == "event") {
        const json& pluginData = Member(message, "plugindata");
        if (pluginData.is_object() && pluginData.contains("data")) {
            // A plug-in error arrives as an ordinary event, possibly with the transaction of the
            // request that caused it. It is taken out here, so the response handlers do not get
            // replies with an error_code.
            if (Has(pluginData.at("data"), "error_code")) {
                events_->HandlePluginError(message);
                return;
            }
            // False means that the event was not one of the room events, for example the answer to
            // a configure request, and the search for its transaction goes on.
            if (events_->HandlePluginEvent(message))
                return;
        }
    }
    // Janus acknowledges an asynchronous plug-in request at once and sends the real answer later
    // as an event with the same transaction. Passing the ack on would give the handler a message
    // without the content it needs.
    if (janus == "ack")
        return;
    const json& transaction = Member(message, "transaction");
    if (!transaction.is_string())
        return;
    const auto entry = transactions_.find(transaction.get<std::string>());
    if (entry == transactions_.end()) {
        LOG(Logger::Error, kCategory, "Transaction not found: %s %s", transaction.get<std::string>().c_str(),
            shown().c_str());
        return;
    }
    const ResponseHandler handler = entry->second;
    LOG(Logger::Debug, kCategory, "Response handler: %s", GetResponseHandlerName(handler).c_str());
    if (handler == NoHandler)
        return;
    if (!HandleResponse(handler, message))
        LOG(Logger::Warning, kCategory, "Failed to handle incoming message: %s", shown().c_str());
}

// Returns false when a handler found the message not to be of the expected form, which the caller
// logs. NoHandler counts as handled.
bool JanusVideoRoomClient::HandleResponse(ResponseHandler handler, const json& message)
{
    switch (handler) {
    case CreateSession: return join_->HandleCreateSessionResponse(message);
    case PrimaryPluginAttach: return join_->HandlePrimaryPluginAttachResponse(message);
    case RoomExistence: return join_->HandleRoomExistenceResponse(message);
    case CreateRoom: return join_->HandleCreateRoomResponse(message);
    case ParticipantList: return join_->HandleParticipantListResponse(message);
    case PrimaryJoinRoom: return join_->HandlePrimaryJoinRoomResponse(message);
    case ParticipantListRefresh: return participants_->HandleParticipantListRefreshResponse(message);
    case SubscriptionPluginAttach: return participants_->HandleSubscriptionPluginAttachResponse(message);
    case SubscriptionSDP: return participants_->HandleSubscriptionSDPResponse(message);
    case OutgoingStreamPluginAttach: return publishing_->HandleOutgoingStreamPluginAttachResponse(message);
    case OutgoingStreamJoinRoom: return publishing_->HandleOutgoingStreamJoinRoomResponse(message);
    case OutgoingStreamPublish: return publishing_->HandleOutgoingStreamPublishResponse(message);
    case OutgoingStreamConfigurationUpdate: return publishing_->HandleOutgoingStreamConfigurationUpdateResponse(message);
    case StreamConfigure: return HandleStreamConfigureResponse(message);
    case NoHandler: break;
    }
    return true;
}

// QObject timers must be started in the thread the object lives in; invokeMethod runs the lambda
// directly there and queues it from any other thread. Run StopClient before a second start,
// because the stored timer ID is overwritten.
void JanusVideoRoomClient::StartKeepAlive()
{
    QMetaObject::invokeMethod(this, [this] {
        LOG(Logger::Debug, kCategory, "Starting Janus keep-alive");
        // Pretends that a pong has come, so the first tick sends a ping and does not measure
        // against an old lastPingTime_.
        pongReceived_ = true;
        keepAliveTimerId_ = startTimer(kKeepAlivePeriodMs, Qt::CoarseTimer);
    });
}

void JanusVideoRoomClient::StartParticipantCheck()
{
    QMetaObject::invokeMethod(this, [this] {
        LOG(Logger::Debug, kCategory, "Starting periodic participant check");
        participantCheckTimerId_ = startTimer(kParticipantCheckPeriodMs, Qt::CoarseTimer);
    });
}

// Stops both timers and closes the socket without ending the Janus session; CloseConnection and
// AbortConnection do that. It may be called repeatedly or before any connection.
void JanusVideoRoomClient::StopClient()
{
    QMetaObject::invokeMethod(this, [this] {
        // Covers both "no timer" values: -1 as set here and 0, which startTimer returns on
        // failure.
        if (keepAliveTimerId_ > 0) {
            killTimer(keepAliveTimerId_);
            keepAliveTimerId_ = -1;
        }
        if (participantCheckTimerId_ > 0) {
            killTimer(participantCheckTimerId_);
            participantCheckTimerId_ = -1;
        }
    });
    // A socket that is not open has nothing to close; Qt would complain of the close frame it cannot write.
    if (webSocket_.state() != QAbstractSocket::UnconnectedState)
        webSocket_.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

void JanusVideoRoomClient::timerEvent(QTimerEvent* event)
{
    QObject::timerEvent(event);
    // CloseConnection and AbortConnection leave the timers running, so ticks can still come
    // without a connection; they have no effect then.
    if (webSocket_.state() != QAbstractSocket::ConnectedState)
        return;
    if (event->timerId() == keepAliveTimerId_) {
        const auto now = std::chrono::system_clock::now();
        using std::chrono::duration_cast;
        using std::chrono::milliseconds;
        // At most one ping is outstanding: a new one goes out only on the first tick after a pong,
        // and lastPingTime_ keeps the time of the unanswered one.
        if (pongReceived_) {
            pongReceived_ = false;
            lastPingTime_ = now;
            webSocket_.ping();
        } else if (duration_cast<milliseconds>(now - lastPingTime_).count() > kPongTimeoutMs) {
            LOG(Logger::Warning, kCategory, "WebSocket timed out: state=%s %s",
                std::to_string(static_cast<int>(webSocket_.state())).c_str(),
                webSocket_.errorString().toUtf8().constData());
            ReportConnectionFailure();
        }
        // Separate from the ping check: pongs do not update lastMessageTime_, so a server that
        // answers pings but sends no Janus messages is noticed here. Normally the ack to each
        // keepalive below keeps the value fresh.
        if (duration_cast<milliseconds>(now - lastMessageTime_).count() > kSilenceLimitMs)
            RoomEnvironment::ReportRoomEntryFailure();
        // Janus drops a session it hears nothing from for some time, and WebSocket pings do not
        // count as session activity.
        Send(ComposeMessage(json{{"janus", "keepalive"}, {"session_id", sessionId_}}), NoHandler);
    } else if (event->timerId() == participantCheckTimerId_ && join_->ParticipantCheckEnabled()) {
        // The reply goes to the participants part as a refresh, not to the join sequence, which
        // handles the list requested while joining.
        Send(join_->ComposeListParticipantsMessage(), ParticipantListRefresh);
    }
}

void JanusVideoRoomClient::OnPong(quint64, const QByteArray&)
{
    pongReceived_ = true;
}

// The destroy request must go out before the close, since Send refuses a socket that is no longer
// connected.
void JanusVideoRoomClient::CloseConnection()
{
    if (webSocket_.state() != QAbstractSocket::ConnectedState)
        return;
    LOG(Logger::Debug, kCategory, "Closing Janus signaling channel");
    DestroySession(sessionId_);
    webSocket_.close(QWebSocketProtocol::CloseCodeNormal, QString());
}

// Drops the socket at once, without the closing handshake. It does not check the state first: on a
// socket that is not connected the destroy request fails and the owner is told of a connection
// failure.
void JanusVideoRoomClient::AbortConnection()
{
    LOG(Logger::Debug, kCategory, "Aborting Janus signaling channel connection");
    DestroySession(sessionId_);
    // Aborting throws away what the socket still buffers; the destroy request goes out first
    // where the connection still takes it.
    webSocket_.flush();
    webSocket_.abort();
}

// Ends this client's session or a past one. Only for its own session are the outgoing streams
// ended too, and their end messages go first, while the session still exists. The result tells
// whether the request was written; sessionId_ keeps its value.
bool JanusVideoRoomClient::DestroySession(uint64_t id)
{
    if (id == sessionId_) {
        // Sent once the streams are let go: the streams' lock must not be held across a socket write.
        for (const auto& streamId : publishing_->EndStreams())
            publishing_->SendStreamMetadataEndMessage(streamId);
    }
    LOG(Logger::Debug, kCategory, "Destroying Janus API session: %llu", static_cast<unsigned long long>(id));
    const bool sent = Send(ComposeMessage(json{{"janus", "destroy"}, {"session_id", id}}), NoHandler);
    if (!sent)
        ReportConnectionFailure();
    return sent;
}

void JanusVideoRoomClient::OnWebSocketClosed()
{
    attempts_.Ended(webSocket_.errorString().toStdString());
    // A normal close is reported to the owner as a close; any other code takes the error path and
    // is reported as a failure.
    if (webSocket_.closeCode() == QWebSocketProtocol::CloseCodeNormal) {
        if (auto connection = owner_.lock())
            connection->OnWebSocketClosed();
        return;
    }
    LOG(AttemptLevel(Logger::Warning), kCategory, "WebSocket closed abnormally: code=%d, %s",
        static_cast<int>(webSocket_.closeCode()),
        webSocket_.closeReason().toUtf8().constData());
    OnWebSocketError(webSocket_.error());
}

// Reached from the socket's error signal and from an abnormal close, so one broken connection may
// pass through here twice.
void JanusVideoRoomClient::OnWebSocketError(QAbstractSocket::SocketError error)
{
    attempts_.Ended(webSocket_.errorString().toStdString());
    LOG(AttemptLevel(Logger::Warning), kCategory, "WebSocket failed: error=%s %s",
        std::to_string(static_cast<int>(error)).c_str(), webSocket_.errorString().toUtf8().constData());
    // A refused connection means that nothing listens at that address, so the sessions recorded
    // for it are taken as lost with the server.
    if (error == QAbstractSocket::ConnectionRefusedError)
        ForgetSessionsOf(signalingUrl_);
    ReportConnectionFailure();
}

void JanusVideoRoomClient::ForgetSessionsOf(const std::string& signalingUrl)
{
    // Asked to destroy a session it never made, a restarted server only answers with an error.
    std::erase_if(pastSessions, [&](const auto& session) { return session.second == signalingUrl; });
}

// Asks for a plug-in handle: the stock video room for server kinds 2 and 3, the Lua plug-in for
// kind 0. With connection kind 1 on a kind 0 server the opaque ID is also passed as id_override.
// An empty opaque ID is left out.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposePluginAttachMessage(const std::string& opaqueId)
{
    json attach{{"janus", "attach"}, {"session_id", sessionId_}};
    if (!opaqueId.empty())
        attach["opaque_id"] = opaqueId;
    if (serverKind_ == 2 || serverKind_ == 3) {
        attach["plugin"] = "janus.plugin.videoroom";
    } else if (serverKind_ == 0) {
        attach["plugin"] = "janus.plugin.lua";
        if (connectionKind_ == 1)
            attach["halvoren_params"] = json{{"id_override", opaqueId}};
    }
    return ComposeMessage(attach);
}

// Switches the media of one handle on or off. With video = false, audio unset and components of
// video "0", audio "1" and data "2", kinds 2 and 3 get "0" with send false and "2" with send true;
// audio is not mentioned and so keeps its state.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposeStreamConfigureMessage(
    uint64_t handleId, const std::vector<StreamComponent>& components,
    const StreamComponentConfiguration& configuration, bool restart)
{
    json body{{"request", "configure"}};
    if (serverKind_ == 2 || serverKind_ == 3) {
        json streams = json::array();
        for (const auto& component : components) {
            std::optional<bool> send;
            switch (component.type) {
            case StreamComponentType::Video: send = configuration.video; break;
            case StreamComponentType::Audio: send = configuration.audio; break;
            case StreamComponentType::Data: send = true; break;
            case StreamComponentType::Unspecified: send = false; break;
            }
            if (send)
                streams.push_back(json{{"mid", component.mid}, {"send", *send}});
        }
        body["streams"] = std::move(streams);
    } else if (serverKind_ == 0) {
        // Kind 0 takes one flag per medium for the whole handle, so the components are not used;
        // an unset flag is again left out.
        if (configuration.video)
            body["video"] = *configuration.video;
        if (configuration.audio)
            body["audio"] = *configuration.audio;
        body["data"] = true;
    }
    if (restart)
        body["restart"] = true;
    return ComposePluginMessage(handleId, std::move(body));
}

bool JanusVideoRoomClient::HandleStreamConfigureResponse(const json& message)
{
    const json& data = Member(Member(message, "plugindata"), "data");
    if (!IsString(message, "janus", "event") || !Has(message, "transaction") || !data.is_object() ||
        !Member(data, "configured").is_string())
        return UnexpectedContent("HandleStreamConfigureResponse");
    // A refusal is logged but still returns true: the message had the expected form, and false
    // would report it as not understood.
    if (data.at("configured").get<std::string>() != "ok")
        LOG(Logger::Error, kCategory, "Failed to configure stream");
    return true;
}

// Passes one local ICE candidate to the handle that carries its stream. Handle ID 0 stands for
// "none": the candidate is then dropped, not kept for later.
void JanusVideoRoomClient::SendICETrickleMessage(const ICECandidate& candidate)
{
    const uint64_t handle = candidate.outgoing ? publishing_->GetHandleIDForOutgoingStreamID(candidate.streamId)
                                               : participants_->GetHandleIDForIncomingStreamID(candidate.streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for stream ID: %s", candidate.streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending ICE trickle message for stream ID: %s", candidate.streamId.c_str());
    Send(ComposeMessage(json{{"janus", "trickle"},
                             {"session_id", sessionId_},
                             {"handle_id", handle},
                             {"candidate",
                              {{"candidate", candidate.candidate},
                               {"sdpMid", candidate.sdpMid},
                               {"sdpMLineIndex", candidate.sdpMLineIndex}}}}),
         NoHandler);
}

void JanusVideoRoomClient::SendICECompleteMessage(const std::string& streamId, bool outgoing)
{
    const uint64_t handle =
        outgoing ? publishing_->GetHandleIDForOutgoingStreamID(streamId) : participants_->GetHandleIDForIncomingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending ICE complete message for stream ID: %s", streamId.c_str());
    // Tells Janus that no more candidates follow. The doubled braces make "candidate" an object
    // with the key "completed"; with single ones the JSON library would build a two-element array.
    Send(ComposeMessage(json{{"janus", "trickle"},
                             {"session_id", sessionId_},
                             {"handle_id", handle},
                             {"candidate", {{"completed", true}}}}),
         NoHandler);
}

// Reads one entry of a participant's "streams" list. Anything but an object leaves the defaults,
// and an unknown "type" leaves the default type.
JanusVideoRoomClient::StreamComponent::StreamComponent(const json& value)
{
    if (!value.is_object())
        return;
    const std::string kind = String(value, "type");
    if (kind == "video")
        type = StreamComponentType::Video;
    else if (kind == "audio")
        type = StreamComponentType::Audio;
    else if (kind == "data")
        type = StreamComponentType::Data;
    if (value.contains("mindex"))
        mindex = U64(value.at("mindex"));
    mid = String(value, "mid");
    codec = String(value, "codec");
}

// Accepts numeric and text IDs: 42 gives numericId 42 and id "42", while "p7" sets only id. A
// negative number matches neither form and leaves id empty.
JanusVideoRoomClient::Participant::Participant(const json& value, bool isPublisher) : isPublisher(isPublisher)
{
    if (value.is_object()) {
        const json& idValue = Member(value, "id");
        if (const auto number = NonNegative(idValue)) {
            numericId = *number;
            id = std::to_string(numericId);
        } else if (idValue.is_string()) {
            id = idValue.get<std::string>();
        }
        display = String(value, "display");
        streamId = String(Member(value, "metadata"), "stream_id");
    }
    // Without a stream ID in the metadata the participant's own ID stands in, so lookups by stream
    // still work for such participants.
    if (streamId.empty())
        streamId = id;
    if (Member(value, "streams").is_array())
        for (const json& element : value.at("streams"))
            streams.emplace_back(element);
}

// Counts up from 1 for the whole process, so two clients do not hand out the same number, and a
// later appearance has the higher one.
uint64_t JanusVideoRoomClient::NextAppearance()
{
    static std::atomic<uint64_t> last {0};
    return ++last;
}

// With this server A, old session 5, past sessions 5 and 6 on A and 7 on B, and 6 live elsewhere,
// adopting 9 destroys 5, keeps 6 and 7, and leaves 6, 7 and 9 recorded.
void JanusVideoRoomClient::AdoptSession(uint64_t id)
{
    // Sessions left behind by earlier connections to this server are ended here; a session another
    // live client of this process still uses is left alone (and ended once that client is gone), and
    // so is one of another server, which this one does not know.
    std::map<uint64_t, std::string> kept;
    // Walks a copy, because a failed destroy request calls the owner, and pastSessions might
    // change during that call.
    for (const auto& [past, server] : std::map<uint64_t, std::string>(pastSessions)) {
        if (server != signalingUrl_ || (past != sessionId_ && liveSessionIDs.count(past)))
            kept.emplace(past, server);
        else
            DestroySession(past);
    }
    pastSessions = std::move(kept);
    // Only now may the ID change: in the loop above sessionId_ still names the old session, by
    // which DestroySession knows to end its streams as well.
    liveSessionIDs.erase(sessionId_);
    sessionId_ = id;
    pastSessions.emplace(sessionId_, signalingUrl_);
    liveSessionIDs.insert(sessionId_);
    StartKeepAlive();
    StartParticipantCheck();
}

// The parts' answers to the connection's requests.

void JanusVideoRoomClient::OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected)
{
    join_->OnStreamConnectionChanged(streamId, outgoing, connected);
}

// This and the methods below forward to the part in charge: participants_ for received streams,
// publishing_ for sent ones. The parts are created in the constructor, so no null check is needed.
void JanusVideoRoomClient::SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId)
{
    participants_->SendSDPAnswerMessage(sdp, streamId);
}

void JanusVideoRoomClient::SendIncomingStreamConfigureMessage(const std::string& streamId,
                                                              const StreamComponentConfiguration& configuration,
                                                              bool restart)
{
    participants_->SendIncomingStreamConfigureMessage(streamId, configuration, restart);
}

void JanusVideoRoomClient::StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings)
{
    publishing_->StartOutgoingStream(streamId, settings);
}

void JanusVideoRoomClient::SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp)
{
    publishing_->SendOutgoingStreamPublishMessage(streamId, sdp);
}

void JanusVideoRoomClient::SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp)
{
    publishing_->SendOutgoingStreamConfigureSDPMessage(streamId, sdp);
}

void JanusVideoRoomClient::SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate)
{
    publishing_->SendOutgoingStreamConfigureBitrateMessage(streamId, bitrate);
}

void JanusVideoRoomClient::SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                                              const StreamComponentConfiguration& configuration)
{
    publishing_->SendOutgoingStreamConfigureMessage(streamId, configuration);
}

void JanusVideoRoomClient::SendOutgoingStreamDetachMessage(const std::string& streamId)
{
    publishing_->SendOutgoingStreamDetachMessage(streamId);
}

bool JanusVideoRoomClient::IsOutgoingStreamConnected(const std::string& streamId)
{
    return publishing_->IsOutgoingStreamConnected(streamId);
}

std::string JanusVideoRoomClient::GetIncomingStreamIDForParticipantID(const std::string& participantId)
{
    return participants_->GetIncomingStreamIDForParticipantID(participantId);
}

bool JanusVideoRoomClient::IsPublisherStream(const std::string& streamId)
{
    return participants_->IsPublisherStream(streamId);
}

std::string JanusVideoRoomClient::GetIncomingStreamDisplayName(const std::string& streamId)
{
    return participants_->GetIncomingStreamDisplayName(streamId);
}

uint64_t JanusVideoRoomClient::GetParticipantAppearance(const std::string& participantId)
{
    return participants_->GetParticipantAppearance(participantId);
}

// Recording, kick and mute requests go to the part that also receives the plug-in's events about
// them.
void JanusVideoRoomClient::StartRecording()
{
    events_->StartRecording();
}

void JanusVideoRoomClient::StopRecording()
{
    events_->StopRecording();
}

void JanusVideoRoomClient::KickFromRoom(const std::string& participant)
{
    events_->KickFromRoom(participant);
}

void JanusVideoRoomClient::MuteParticipant(const std::string& participant)
{
    events_->MuteParticipant(participant);
}

void JanusVideoRoomClient::MuteAll()
{
    events_->MuteAll();
}

// Returns a copy, so the caller's value does not change when a later recording event alters the
// stored ID.
std::string JanusVideoRoomClient::GetRecordingID() const
{
    return events_->RecordingID();
}

} // namespace Halvoren
