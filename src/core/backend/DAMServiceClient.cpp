/*
 * Keeps a WebSocket to the room's playback sidecar and translates between its JSON messages and Qt
 * signals and calls. The constructor asks the backend for the sidecar's addresses; the reply leads
 * to ConnectToSidecar, which checks them, builds the REST service and opens the socket. Errors and
 * abnormal closes arm one shared timer that leads back to ConnectToSidecar. Incoming texts go
 * through the from_json functions and leave as signals, while playback commands go out through
 * Send. Starting, removing and describing streams use apiService instead, which stays null until a
 * first attempt has passed its checks.
 */
#include "backend/DAMServiceClient.h"

#include <atomic>
#include <cmath>

#include <QNetworkRequest>
#include <QPointer>
#include <nlohmann/json.hpp>

#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Endpoints.h"
#include "backend/Exception.h"
#include "backend/TokenDestination.h"
#include "backend/transport/HttpHelpers.h"
#include "config/UntrustedJson.h"
#include "diagnostics/Diagnostics.h"
#include "log/Logger.h"

namespace Halvoren::Backend {

using Endpoints::kSync;
using json = nlohmann::json;

namespace {

const std::string kCategory = "DAMServiceClient";

// Shared by all clients in the process and read each time the timer is armed. A change therefore
// affects the next arming, not a wait already running.
std::atomic<long long> damReconnectDelayMs{DAMServiceClient::kReconnectDelay.count()};

// A millisecond count: any JSON number, a fraction cut toward zero.
std::int64_t Milliseconds(const json& value)
{
    // For example, 1999.9 becomes 1999 and -0.5 becomes 0.
    if (value.is_number_float())
        return static_cast<std::int64_t>(std::trunc(value.get<double>()));
    return value.get<std::int64_t>(); // throws for anything but a number
}

// The common part of every playback command. Seek and volume add their "actionParams" to the
// object returned here; play and pause send it unchanged.
json Action(const std::string& streamId, const char* action)
{
    return {{"type", "shared-file-playback-action"}, {"streamId", streamId}, {"action", action}};
}

} // namespace

// A missing key or a value that is not a boolean throws, so the struct's false defaults do not
// stand in for absent permissions. OnTextMessageReceived catches the exception.
void from_json(const json& object, DAMServiceClient::Permissions& permissions)
{
    permissions.canRemoveStream = object.at("canRemoveStream").get<bool>();
    permissions.canControlPlayback = object.at("canControlPlayback").get<bool>();
}

// Reads every field but videoUrl, which is not in the message and is filled by
// OnTextMessageReceived. A throw halfway leaves the stream partly written, so the caller must
// discard it.
void from_json(const json& object, DAMServiceClient::Stream& stream)
{
    stream.id = object.at("id").get<std::string>();
    stream.ownerId = object.at("ownerId").get<std::string>();
    stream.isPaused = object.at("isPaused").get<bool>();
    stream.isBuffering = object.at("isBuffering").get<bool>();
    const json& volume = object.at("volume");
    if (!volume.is_number())
        throw json::type_error::create(302, "volume is not a number", &volume);
    stream.volume = volume.get<double>();
    stream.progressMilliseconds = Milliseconds(object.at("progressMilliseconds"));
    stream.permissions = object.at("permissions").get<DAMServiceClient::Permissions>();
    stream.durationMilliseconds = Milliseconds(object.at("durationMilliseconds"));
    stream.contentType = object.at("contentType").get<std::string>();
    const json& type = object.at("type");
    // Comparing JSON with a string does not throw, so an unknown name or even a number falls
    // through to Box with a log entry. Only a missing "type" key throws, at the line above.
    if (type == "frameio") {
        stream.type = DAMIntegrationType::FrameIO;
    } else {
        if (type != "box")
            LOG(Logger::Error, kCategory, "Failed to parse DAMIntegrationType, using default");
        stream.type = DAMIntegrationType::Box;
    }
}

// Uses comparisons rather than get<std::string>(), which would throw on null. A message without a
// type can thus be passed in as null and come out as Unknown.
void from_json(const json& value, DAMServiceClient::MessageType& type)
{
    if (value == "shared-file-playback-status")
        type = DAMServiceClient::MessageType::PlaybackStatus;
    else if (value == "shared-file-playback-error")
        type = DAMServiceClient::MessageType::PlaybackError;
    else
        type = DAMServiceClient::MessageType::Unknown;
}

void from_json(const json& value, DAMServiceClient::PlaybackErrorType& type)
{
    if (value == "shared-file-playback")
        type = DAMServiceClient::PlaybackErrorType::SharedFilePlayback;
    else if (value == "file-playback-owner-disconnect")
        type = DAMServiceClient::PlaybackErrorType::FilePlaybackOwnerDisconnect;
    else
        type = DAMServiceClient::PlaybackErrorType::Unknown;
}

void LogMessageParseError(const std::string& message, const std::exception& error)
{
    LOG(Logger::Error, kCategory, "Error parsing received message: %s, error: %s",
        UntrustedJson::Excerpt(message, 1024).c_str(), error.what());
}

// The cast to qint32 fixes the stored width at four bytes. The reading operator below must use the
// same width, or the data after it would be read from the wrong position.
QDataStream& operator<<(QDataStream& stream, DAMServiceClient::PlaybackErrorType type)
{
    return stream << static_cast<qint32>(type);
}

QDataStream& operator>>(QDataStream& stream, DAMServiceClient::PlaybackErrorType& type)
{
    // A stream that ends too early leaves 0 here, which is Unknown.
    qint32 value = 0;
    stream >> value;
    type = static_cast<DAMServiceClient::PlaybackErrorType>(value);
    return stream;
}

std::chrono::milliseconds DAMServiceClient::ReconnectDelay()
{
    return std::chrono::milliseconds(damReconnectDelayMs.load());
}

void DAMServiceClient::SetReconnectDelayForTesting(std::chrono::milliseconds delay)
{
    damReconnectDelayMs = delay.count();
}

DAMServiceClient::DAMServiceClient(const std::string& roomId)
    : webSocket(QString(), QWebSocketProtocol::Version13)
{
    LOG(Logger::Debug, kCategory, "Starting...");
    reconnectTimer.setSingleShot(true);
    // A retry runs the whole of ConnectToSidecar again, so it fetches the access token anew
    // instead of repeating the old request.
    connect(&reconnectTimer, &QTimer::timeout, this, &DAMServiceClient::ConnectToSidecar);
    // The handlers are connected before the sidecar is looked up. A Sync continuation on a future
    // that is already finished runs inside the then call, and the socket could be opened right
    // there.
    connect(&webSocket, &QWebSocket::connected, this, &DAMServiceClient::OnWebSocketConnected);
    connect(&webSocket, &QWebSocket::disconnected, this, &DAMServiceClient::OnWebSocketClosed);
    connect(&webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            &DAMServiceClient::OnWebSocketError);
    // Connected once for the client's whole life: one signal per frame, however often it reconnects.
    connect(&webSocket, &QWebSocket::textMessageReceived, this, &DAMServiceClient::OnTextMessageReceived);

    // The reply completes on the main thread, the client's; a client destroyed meanwhile is left alone.
    BackendAPIService::Instance()->GetDAMSidecarData(roomId).then(
        kSync, [self = QPointer<DAMServiceClient>(this)](const DAMSidecarEntity& sidecar) {
            if (!self)
                return;
            // Both addresses must be set before ConnectToSidecar, which gives up while either is
            // empty. A failed lookup skips this step, leaving them empty and apiService null.
            self->restUrl = QUrl(QString::fromStdString(sidecar.httpUrl), QUrl::TolerantMode);
            self->webSocketUrl = QUrl(QString::fromStdString(sidecar.wssUrl), QUrl::TolerantMode);
            self->ConnectToSidecar();
        });
}

DAMServiceClient::~DAMServiceClient()
{
    // The timer goes first so that no new attempt can start during the teardown. Closing may still
    // emit socket signals; the handlers are cut off only afterwards, while all members are still
    // alive.
    reconnectTimer.stop();
    webSocket.close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("Deleting DAMServiceClient"));
    // The members go before QObject's own teardown: no socket signal may reach a half-gone client.
    disconnect(&webSocket, nullptr, this, nullptr);
    disconnect(&reconnectTimer, nullptr, this, nullptr);
}

void DAMServiceClient::ConnectToSidecar()
{
    // Stored before the checks below, so GetSidecarToken can return a token even when no
    // connection is attempted.
    sidecarToken = BackendAPIService::Instance()->GetAuthProvider()->GetAccessToken();
    if (!sidecarToken || restUrl.isEmpty() || webSocketUrl.isEmpty())
        return;
    // The token goes with every request and the handshake: never over a plain connection, and the
    // handshake only to the service's own hosts.
    if (restUrl.scheme() != QLatin1String("https") || webSocketUrl.scheme() != QLatin1String("wss")) {
        LOG(Logger::Error, kCategory, "Refusing the sidecar's addresses: https and wss required (%s, %s)",
            restUrl.scheme().toUtf8().constData(), webSocketUrl.scheme().toUtf8().constData());
        // The timer is not armed here: the addresses are looked up once, so another attempt would
        // meet the same schemes.
        return;
    }
    // An empty string means the destination is accepted; any other text is the reason for the
    // refusal and goes to the log.
    const std::string refusal =
        TokenDestinationRefusal(webSocketUrl, QStringLiteral("wss"), BackendAPIService::Instance()->GetConnectionInfo());
    if (!refusal.empty()) {
        LOG(Logger::Error, kCategory, "Refusing the sidecar's addresses: %s", refusal.c_str());
        return;
    }
    // Replaced before the socket opens, so REST calls use the current token and do not have to
    // wait for the handshake. If the socket then fails, the service stays usable.
    apiService = std::make_shared<DAMAPIService>(*sidecarToken, restUrl.toString().toStdString());

    QNetworkRequest request(webSocketUrl);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(Diagnostics::GetUserAgent()));
    sidecarToken->SetRequestAuthHeader(request);
    LOG(Logger::Debug, kCategory, "Connecting to URL: %s", webSocketUrl.toString().toUtf8().constData());
    // Must come before open, so that the Connected or Ended call that follows belongs to this
    // attempt.
    attempts.Opening("Asset sidecar at " + HTTP::ServerOf(webSocketUrl));
    webSocket.open(request);
}

void DAMServiceClient::OnWebSocketConnected()
{
    LOG(Logger::Debug, kCategory, "Connected");
    attempts.Connected();
}

void DAMServiceClient::ArmReconnect()
{
    // One failure can be reported both as an error and as a close. Restarting the single timer
    // merges them: with the 2000 ms delay, an error at 0 ms and a close at 50 ms lead to one
    // attempt at 2050 ms.
    reconnectTimer.stop();
    reconnectTimer.setSingleShot(true);
    reconnectTimer.start(ReconnectDelay());
}

void DAMServiceClient::OnWebSocketClosed()
{
    const int code = webSocket.closeCode();
    // Code 1000 is a deliberate end and leaves the timer alone. Other codes, such as 1006 for a
    // connection lost without a closing handshake, go on to a new attempt.
    if (code == QWebSocketProtocol::CloseCodeNormal)
        return;
    attempts.Ended(webSocket.errorString().toStdString());
    LOG(attempts.Level(Logger::Error), kCategory, "WebSocket closed abnormally, attempting reconnection: code=%i %s",
        code, webSocket.closeReason().toUtf8().constData());
    ArmReconnect();
}

void DAMServiceClient::OnWebSocketError(QAbstractSocket::SocketError error)
{
    attempts.Ended(webSocket.errorString().toStdString());
    LOG(attempts.Level(Logger::Error), kCategory, "WebSocket error, attempting reconnection: state=%i code=%i %s",
        int(webSocket.state()), int(error), webSocket.errorString().toUtf8().constData());
    ArmReconnect();
}

void DAMServiceClient::OnTextMessageReceived(const QString& message)
{
    const std::string text = message.toStdString();
    auto read = UntrustedJson::Parse(text, UntrustedJson::kServiceSocket, kCategory, "WebSocket message");
    if (read.verdict == UntrustedJson::Verdict::Malformed) {
        LOG(Logger::Error, kCategory, "Error parsing received message: %s, error: not JSON",
            UntrustedJson::Excerpt(text, 1024).c_str());
        return;
    }
    // Parsing can also fail with a verdict other than Malformed. Such a text is dropped here
    // without a further log entry from this method.
    if (!read)
        return;
    const json parsed = std::move(read.value);
    try {
        if (!parsed.is_object())
            throw json::type_error::create(302, "message is not an object", &parsed);
        // A missing type becomes null and so reaches the Unknown branch with a warning, instead of
        // throwing as at() would. The conditional yields a temporary, kept alive by the const
        // reference.
        const json& typeValue = parsed.contains("type") ? parsed.at("type") : json();
        switch (typeValue.get<MessageType>()) {
        case MessageType::PlaybackStatus: {
            const json& list = parsed.at("streams");
            if (!list.is_array())
                throw json::type_error::create(302, "streams is not an array", &list);
            // All or nothing: one stream that does not read drops the whole message.
            std::list<Stream> streams;
            for (const json& element : list) {
                Stream stream = element.get<Stream>();
                // The URL is empty as long as there is no apiService; the stream is still
                // reported.
                stream.videoUrl = GetVideoURL(stream.id);
                streams.push_back(std::move(stream));
            }
            // The signal carries the complete list from the message. An empty array is emitted
            // too, as an empty list.
            Q_EMIT PlaybackStatusUpdated(streams);
            return;
        }
        case MessageType::PlaybackError: {
            // Only the error kind is optional and falls back to Unknown. A missing "message" or
            // "streamIds" throws, and no signal is emitted.
            const json& errorValue = parsed.contains("error") ? parsed.at("error") : json();
            const auto errorType = errorValue.get<PlaybackErrorType>();
            const auto errorMessage = parsed.at("message").get<std::string>();
            const auto ids = parsed.at("streamIds").get<std::vector<std::string>>();
            Q_EMIT PlaybackErrorReceived(errorType, errorMessage, ids);
            return;
        }
        case MessageType::Unknown:
            // The check is needed because get<std::string>() throws on other kinds of value. A
            // type of 7 is logged as a message without a type, just like an absent one.
            if (typeValue.is_string())
                LOG(Logger::Warning, kCategory, "Received unsupported message type: %s",
                    typeValue.get<std::string>().c_str());
            else
                LOG(Logger::Warning, kCategory, "Received a message without a type");
            return;
        }
    } catch (const json::exception& error) {
        LogMessageParseError(text, error);
    }
}

int DAMServiceClient::Send(const json& message)
{
    // Invalid UTF-8 from a caller is replaced rather than thrown.
    const std::string text = message.dump(-1, ' ', false, json::error_handler_t::replace);
    return int(webSocket.sendTextMessage(QString::fromStdString(text)));
}

int DAMServiceClient::PlayStream(const std::string& streamId)
{
    return Send(Action(streamId, "play"));
}

int DAMServiceClient::PauseStream(const std::string& streamId)
{
    return Send(Action(streamId, "pause"));
}

int DAMServiceClient::StopStream(const std::string& streamId)
{
    // The byte count of this frame is dropped, so the caller sees only the result of the seek. The
    // seek is absolute, to 0 ms.
    PauseStream(streamId);
    return SeekStream(streamId, 0, false);
}

int DAMServiceClient::SeekStream(const std::string& streamId, long long milliseconds, bool relative)
{
    json message = Action(streamId, "seek");
    // SeekStream("a", 1500, false) adds {"milliseconds":1500,"relative":false} to the action.
    // Neither number nor sign is checked here.
    message["actionParams"] = {{"milliseconds", milliseconds}, {"relative", relative}};
    return Send(message);
}

int DAMServiceClient::SetStreamVolume(const std::string& streamId, double volume)
{
    json message = Action(streamId, "setVolume");
    // The volume is sent as given, without a range check.
    message["actionParams"] = {{"volume", volume}};
    return Send(message);
}

int DAMServiceClient::SetStreamStatus(const std::string& streamId, bool buffering)
{
    // The explicit json::array keeps "streams" a list although it holds one entry, as in
    // [{"id":"a","isBuffering":true}]. Plain braces around key and value pairs would be read as an
    // object.
    return Send({{"type", "shared-file-playback-client-status"},
                 {"streams", json::array({{{"id", streamId}, {"isBuffering", buffering}}})}});
}

QFuture<std::string> DAMServiceClient::StartStream(const std::string& fileId, DAMIntegrationType integration,
                                                   PlaybackControlPrivileges privileges)
{
    // The failure is returned as a future rather than thrown, so callers handle it in the same
    // place as a failed request. Once set, apiService is replaced but not cleared, so this check
    // does not tell whether the socket is open.
    if (!apiService)
        return QtFuture::makeExceptionalFuture<std::string>(Exception("Failed to start a stream", ""));
    return apiService->StartStream(fileId, integration, privileges)
        .then(kSync, [](const DAMStreamEntity& stream) { return stream.streamId; });
}

QFuture<std::string> DAMServiceClient::StartStream(const std::string& filePath, PlaybackControlPrivileges privileges)
{
    if (!apiService)
        return QtFuture::makeExceptionalFuture<std::string>(Exception("Failed to start a stream", ""));
    return apiService->StartStream(filePath, privileges).then(kSync, [](const DAMStreamEntity& stream) {
        return stream.streamId;
    });
}

QFuture<void> DAMServiceClient::RemoveStream(const std::string& streamId)
{
    if (!apiService)
        return QtFuture::makeExceptionalFuture(Exception("Failed to remove a stream", ""));
    return apiService->RemoveStream(streamId);
}

QFuture<DAMItemEntity> DAMServiceClient::GetFileInfo(std::string streamId)
{
    // Unlike StartStream and RemoveStream, this succeeds with a default record when there is no
    // service. Callers have to look at the record's contents to notice.
    if (!apiService)
        return QtFuture::makeReadyFuture(DAMItemEntity());
    return apiService->GetFileInfo(std::move(streamId));
}

std::string DAMServiceClient::GetVideoURL(const std::string& streamId) const
{
    return apiService ? apiService->GetVideoURL(streamId) : std::string();
}

} // namespace Halvoren::Backend
