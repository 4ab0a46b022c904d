#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "log/Logger.h"
#include "room/ConnectionParameters.h"
#include "room/ICEServerSettings.h"
#include "room/RoomStreams.h"
#include "capture/StreamSettings.h"

namespace Halvoren {

class JanusVideoRoomClient;
class RTCHandler;
class RoomStatusListener;
class VideoRoomDelegate;

// One connection to one video room: owns the signalling client and the WebRTC session handler and
// wires offers, answers and candidates between them; reconnects by itself 500 ms after a failure.
// It reaches the room only through the stream managers it is made with.
// Threads: life-cycle and forwarded calls come on the caller's thread under the room object's lock;
// client events and the reconnection run on the Qt main thread; the handler's callbacks arrive on
// its signalling thread and are queued to the Qt main thread. statusListeners is changed under the
// room object's lock and walked on the Qt main thread.
class VideoRoomConnection : public QObject, public std::enable_shared_from_this<VideoRoomConnection> {
    Q_OBJECT
public:
    enum ConnectionStatus : int32_t { Connected = 0, Failed = 1 };

    VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                        ServerConnectionParameters server, TokenConnectionParameters parameters, bool publishPrimaryStream,
                        SubscriptionOptions options);
    VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                        ServerConnectionParameters server, StreamKeyConnectionParameters parameters, bool publishPrimaryStream,
                        SubscriptionOptions options);
    VideoRoomConnection(RoomStreams streams, std::weak_ptr<VideoRoomDelegate> delegate,
                        ServerConnectionParameters server, GenericJanusVideoRoomParameters parameters, bool publishPrimaryStream,
                        SubscriptionOptions options);
    ~VideoRoomConnection() override;

    void Init();
    void Terminate();
    bool Connect();
    void Disconnect();

    // Events of the signalling client (Qt main thread).
    void OnRoomConnectionComplete();
    void OnRoomDoesNotExist();
    void OnConnectionFailed();
    void OnWebSocketClosed();
    void OnRoomReallocated();
    void OnParticipantListUpdated(const std::vector<std::string>& streamIds);
    void RecordingStateChanged(bool recording, int64_t startTime);
    void RecordingAgentPresenceChanged(bool present);
    void OnKickedFromRoom();
    void OnMuted();
    void AddOutgoingStream(const std::string& streamId);
    void AddIncomingStream(const std::string& streamId);
    void RemoveStream(const std::string& streamId);
    // A failed subscription's stream, before its new subscription (RTCHandler::RenewIncomingStream).
    void RenewIncomingStream(const std::string& streamId);
    // participantId: the media server's participant whose subscription the offer belongs to.
    void SDPOfferReceived(const std::string& sdp, const std::string& streamId, const std::string& participantId = {});
    void OutgoingStreamSDPAnswerReceived(const std::string& streamId, const std::string& sdp);
    void SDPRenegotiationAnswerReceived(const std::string& streamId, const std::string& sdp);
    bool PublishOutgoingStream(const std::string& streamId);

    // Queries of the signalling client.
    std::string GetRoomID();
    std::string GetUserID();
    std::string GetPrimaryOutgoingStreamID();
    std::string GetPrimaryOutgoingStreamName();
    BasicStreamSettings ApplyPrimaryOutgoingStreamSettings();
    std::string GetSignalingURL();
    int32_t GetConnectionKind() const { return connectionKind_; }
    const ServerConnectionParameters& GetServerParameters() const { return serverParameters_; }
    const std::optional<Backend::AuthToken>& GetAccessToken() const { return accessToken_; }
    const StreamKeyConnectionParameters& GetStreamKeyParameters() const { return streamKeyParameters_; }
    const GenericJanusVideoRoomParameters& GetGenericParameters() const { return genericParameters_; }
    ConnectionStatus GetStatus() const { return status_; }
    // The STUN and TURN servers of this connection's peer connections, from the configuration; a
    // change reaches the peer connections made after the next Init.
    const ICEServers& GetICEServers() const { return iceServers_; }
    void SetICEServers(ICEServers servers) { iceServers_ = std::move(servers); }
    const RTCHandler* GetRTCHandler() const { return rtcHandler_.get(); }

    // Operations forwarded from the room object.
    void StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings);
    void StopOutgoingStream(const std::string& streamId);
    bool IsOutgoingStreamConnected(const std::string& streamId);
    void RenegotiateSDP(const std::string& streamId, bool reconfigure);
    void ConfigureOutgoingStream(const std::string& streamId, const StreamComponentConfiguration& configuration);
    void ConfigureOutgoingStreamBitrateCap(const std::string& streamId, int bitrate);
    void ConfigureIncomingStream(const std::string& streamId, const StreamComponentConfiguration& configuration);
    void RestartInboundPeerConnection(const std::string& streamId,
                                      const StreamComponentConfiguration& configuration);
    bool IsPublisherStream(const std::string& streamId);
    std::string GetIncomingStreamDisplayName(const std::string& streamId);
    uint64_t GetParticipantAppearance(const std::string& participantId);
    bool GetActiveSpeaker(std::string& speaker, const std::vector<std::string>& excluded);
    bool SendDataChannelMessage(const std::string& text);
    void StartRecording();
    void StopRecording();
    std::string GetRecordingID();
    void KickFromRoom(const std::string& participant);
    void MuteParticipant(const std::string& participant);
    void MuteAll();
    void AddRoomStatusListener(RoomStatusListener* listener);
    void RemoveRoomStatusListener(RoomStatusListener* listener);

    JanusVideoRoomClient* GetSignalingClient() const { return signalingClient_.get(); }

private:
    void ConnectionStatusChanged(ConnectionStatus newStatus);
    // The level of a line about one attempt to reach the media server: debug while it is gone.
    Logger::Level AttemptLevel(Logger::Level usual) const;
    // Runs work for the signalling client on this object's thread, if the connection still lives.
    void PostToOwnerThread(std::function<void(VideoRoomConnection&)> work);

    const RoomStreams streams_;
    std::unique_ptr<RTCHandler> rtcHandler_;
    std::unique_ptr<JanusVideoRoomClient> signalingClient_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    ConnectionStatus status_ = Connected;
    ServerConnectionParameters serverParameters_;
    int32_t connectionKind_ = 0;
    std::optional<Backend::AuthToken> accessToken_;
    StreamKeyConnectionParameters streamKeyParameters_;
    GenericJanusVideoRoomParameters genericParameters_;
    bool publishPrimaryStream_ = false;
    SubscriptionOptions subscriptionOptions_;
    ICEServers iceServers_ = ConfiguredICEServers();
    std::set<RoomStatusListener*> statusListeners_;
    bool terminated_ = false;
};

} // namespace Halvoren
