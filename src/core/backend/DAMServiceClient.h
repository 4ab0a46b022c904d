#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractSocket>
#include <QDataStream>
#include <QFuture>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <nlohmann/json_fwd.hpp>

#include "backend/AuthToken.h"
#include "backend/DAMAPIService.h"
#include "log/OutageLog.h"

namespace Halvoren::Backend {

// The room's one contact with its asset-playback sidecar: locates it once through the backend,
// keeps its secure WebSocket open (a new attempt 2 s after an abnormal close or an error, none
// after a normal close), turns its status and error messages into signals, sends playback commands
// and forwards the REST requests to a DAMAPIService made afresh at every attempt. Lives on the
// main thread with its socket and timer; callers on other threads hand their calls over to it.
// The token and the addresses go only to https and wss addresses.
class DAMServiceClient : public QObject {
    Q_OBJECT
public:
    struct Permissions {
        bool canRemoveStream = false;
        bool canControlPlayback = false;
        bool operator==(const Permissions&) const = default;
    };

    struct Stream {
        std::string id;
        std::string ownerId;
        std::string videoUrl; // the video-player page, filled by the client
        bool isPaused = false;
        bool isBuffering = false;
        double volume = 0;
        std::int64_t progressMilliseconds = 0;
        Permissions permissions;
        std::int64_t durationMilliseconds = 0;
        std::string contentType;
        DAMIntegrationType type = DAMIntegrationType::Box;
        bool operator==(const Stream&) const = default;
    };

    enum class MessageType : std::int32_t {
        Unknown = 0,
        PlaybackStatus = 1,
        PlaybackError = 2,
    };

    enum class PlaybackErrorType : std::int32_t {
        Unknown = 0,
        SharedFilePlayback = 1,
        FilePlaybackOwnerDisconnect = 2,
    };

    static constexpr std::chrono::milliseconds kReconnectDelay{2000};
    static std::chrono::milliseconds ReconnectDelay();
    static void SetReconnectDelayForTesting(std::chrono::milliseconds delay);

    explicit DAMServiceClient(const std::string& roomId);
    ~DAMServiceClient() override;

    // Each sends one text frame and returns the byte count the socket reports (0 or -1 when it is
    // not open: nothing is queued).
    int PlayStream(const std::string& streamId);
    int PauseStream(const std::string& streamId);
    // Pause, then back to the start.
    int StopStream(const std::string& streamId);
    int SeekStream(const std::string& streamId, long long milliseconds, bool relative);
    int SetStreamVolume(const std::string& streamId, double volume);
    int SetStreamStatus(const std::string& streamId, bool buffering);

    // The new stream's ID. Before the sidecar is known these fail at once.
    QFuture<std::string> StartStream(const std::string& fileId, DAMIntegrationType integration,
                                     PlaybackControlPrivileges privileges);
    QFuture<std::string> StartStream(const std::string& filePath, PlaybackControlPrivileges privileges);
    QFuture<void> RemoveStream(const std::string& streamId);
    // An empty record before the sidecar is known.
    QFuture<DAMItemEntity> GetFileInfo(std::string streamId);
    std::string GetVideoURL(const std::string& streamId) const;
    std::optional<AuthToken> GetSidecarToken() const { return sidecarToken; }
    bool IsConnected() const { return webSocket.state() == QAbstractSocket::ConnectedState; }
    bool IsReconnectPending() const { return reconnectTimer.isActive(); }

Q_SIGNALS:
    void PlaybackStatusUpdated(const std::list<Halvoren::Backend::DAMServiceClient::Stream>& streams);
    void PlaybackErrorReceived(const Halvoren::Backend::DAMServiceClient::PlaybackErrorType& errorType,
                               const std::string& errorMessage, const std::vector<std::string>& errorStreamIDs);

private Q_SLOTS:
    // A slot so that the fuzz target can hand it texts by name, as the socket does.
    void OnTextMessageReceived(const QString& message);

private:
    void ConnectToSidecar();
    void OnWebSocketConnected();
    void OnWebSocketClosed();
    void OnWebSocketError(QAbstractSocket::SocketError error);
    int Send(const nlohmann::json& message);
    void ArmReconnect();

    std::optional<AuthToken> sidecarToken;
    QUrl restUrl;
    QUrl webSocketUrl;
    QWebSocket webSocket;
    QTimer reconnectTimer;
    ConnectionAttempts attempts;
    std::shared_ptr<DAMAPIService> apiService;
};

void from_json(const nlohmann::json& json, DAMServiceClient::Permissions& permissions);
void from_json(const nlohmann::json& json, DAMServiceClient::Stream& stream);
void from_json(const nlohmann::json& json, DAMServiceClient::MessageType& type);
void from_json(const nlohmann::json& json, DAMServiceClient::PlaybackErrorType& type);
void LogMessageParseError(const std::string& message, const std::exception& error);

QDataStream& operator<<(QDataStream& stream, DAMServiceClient::PlaybackErrorType type);
QDataStream& operator>>(QDataStream& stream, DAMServiceClient::PlaybackErrorType& type);

} // namespace Halvoren::Backend

Q_DECLARE_METATYPE(std::list<Halvoren::Backend::DAMServiceClient::Stream>)
Q_DECLARE_METATYPE(Halvoren::Backend::DAMServiceClient::PlaybackErrorType)
