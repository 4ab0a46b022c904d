#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractSocket>
#include <QObject>
#include <QWebSocket>
#include <nlohmann/json.hpp>

#include "log/Logger.h"
#include "log/OutageLog.h"
#include "room/ConnectionParameters.h"
#include "capture/StreamSettings.h"

namespace Halvoren {

class JanusJoinSequence;
class JanusParticipants;
class JanusPublishing;
class JanusRoomEvents;
class VideoRoomConnection;
struct ICECandidate;

// The signalling client of one room connection: the JSON protocol of a Janus video room over one
// WebSocket ("janus-protocol"), one compact JSON object per text frame, members in byte order.
//
// Sends: "create" (session), "attach" (a plug-in handle per stream), "message" with the plug-in
// requests "exists", "create", "listparticipants", "join" (publisher or subscriber), "publish",
// "configure", "start", and on the own servers "recording_start", "recording_stop", "kick", "mute",
// "start_native_desktop_stream", "end_native_desktop_stream"; "trickle", "detach", "keepalive",
// "destroy".
// Receives: "success"/"error" answers by transaction, "ack", "event" (plug-in answers and events:
// "joining", "leaving", "unpublished", "publishers", "attendees", "recording_started",
// "recording_stopped", "kick", "mute", "room_reallocated"; plug-in errors 423, 426, 428),
// "webrtcup", "hangup", "slowlink".
//
// The client holds the socket, the sessions ("keepalive", "destroy"), the envelope, the stream
// plug-in messages ("attach", "trickle", "configure") and the dispatch of answers by transaction;
// its parts speak the rest: JanusJoinSequence the join (the session's "create", the room's "exists"
// and "create", "listparticipants", our camera's "join" as publisher), JanusParticipants the
// participant lists and the subscriptions ("listparticipants" refreshes, "join" as subscriber,
// "start", "detach", and what "webrtcup" and "hangup" say of them), JanusPublishing the other
// published streams ("join" as publisher, "publish", "configure", "detach", the stream metadata),
// JanusRoomEvents the plug-in's events and errors and the moderation requests.
//
// Threads: a QObject of the Qt main thread; the socket, timers, dispatcher, handlers and parts run
// there. JanusParticipants' lock (recursive) guards the remote participants and the pending
// subscriptions; JanusPublishing's guards the outgoing streams and the IDs of those started. The
// lookups taking them may be called from any thread, and so may
// SendOutgoingStreamConfigureBitrateMessage, which sends from the Qt main thread.
class JanusVideoRoomClient : public QObject {
    Q_OBJECT
public:
    using json = nlohmann::json;

    struct Message {
        nlohmann::json json;
        std::string transaction;
    };

    enum ResponseHandler : int32_t {
        NoHandler = 0,
        CreateSession = 1,
        PrimaryPluginAttach = 2,
        RoomExistence = 3,
        CreateRoom = 4,
        ParticipantList = 5,
        PrimaryJoinRoom = 6,
        ParticipantListRefresh = 7,
        SubscriptionPluginAttach = 8,
        SubscriptionSDP = 9,
        OutgoingStreamPluginAttach = 10,
        OutgoingStreamJoinRoom = 11,
        OutgoingStreamPublish = 12,
        OutgoingStreamConfigurationUpdate = 13,
        StreamConfigure = 14,
    };

    enum class StreamComponentType : int32_t { Unspecified = 0, Video = 1, Audio = 2, Data = 3 };

    struct StreamComponent {
        StreamComponent() = default;
        explicit StreamComponent(const json& value);
        StreamComponentType type = StreamComponentType::Unspecified;
        uint64_t mindex = 0;
        std::string mid;
        std::string codec;
        bool operator==(const StreamComponent&) const = default;
    };

    struct Participant {
        Participant() = default;
        Participant(const json& value, bool isPublisher);
        bool isPublisher = false;
        uint64_t numericId = 0;
        std::string id;
        std::string streamId;
        std::string display;
        std::vector<StreamComponent> streams;
        bool operator==(const Participant&) const = default;
    };

    struct RemoteParticipant : Participant {
        explicit RemoteParticipant(const Participant& participant)
            : Participant(participant), subscriptionTime(std::chrono::steady_clock::now())
        {
        }
        uint64_t subscriptionHandleId = 0;
        bool subscriptionRequested = false;
        bool subscribed = false;
        // Its connection failed: settled, like a subscription that timed out.
        bool subscriptionFailed = false;
        // Janus had no feed of it when asked ("No such feed": it listed the publisher before its media
        // was up there). Settled too, and asked again after a back-off or when it announces its media.
        bool awaitingFeed = false;
        int feedAttempts = 0;
        // Its connection failed and a new subscription is due after a back-off; the failures in a row.
        bool resubscriptionDue = false;
        int connectionFailures = 0;
        std::chrono::steady_clock::time_point subscriptionTime;
        uint64_t appearance = NextAppearance();
    };
    static uint64_t NextAppearance();

    struct OutgoingStream {
        std::string streamId;
        StreamType streamType = StreamType::Participant;
        float frameRate = 0;
        StreamVideoResolution resolution = static_cast<StreamVideoResolution>(0);
        VideoColorCharacteristics colorCharacteristics;
        int32_t bitrate = 0;
        uint64_t handleId = 0;
        uint64_t privateId = 0;
        std::string transaction;
        bool connected = false;
        bool failed = false;
        std::vector<StreamComponent> components;
    };

    JanusVideoRoomClient(std::weak_ptr<VideoRoomConnection> owner, bool publishPrimaryStream,
                         bool subscriptionsEnabled);
    ~JanusVideoRoomClient() override;

    static std::string GetResponseHandlerName(ResponseHandler handler);

    // Signalling channel.
    bool StartConnection();
    void StopClient();
    void CloseConnection();
    void AbortConnection();
    bool DestroySession(uint64_t id);
    void StartKeepAlive();
    void StartParticipantCheck();

    // Envelope and sending.
    Message ComposeMessage(const json& request);
    Message ComposePluginMessage(uint64_t handleId, json body);
    bool Send(const Message& message, ResponseHandler handler);
    bool SendWithFailCallback(const Message& message, ResponseHandler handler);

    // Join sequence. A stream's peer connection came up or failed (Qt main thread). The join fails
    // when the primary stream cannot come up; a failed subscription is not waited for.
    void OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected);

    // Stream plug-in messages.
    Message ComposePluginAttachMessage(const std::string& opaqueId);
    Message ComposeStreamConfigureMessage(uint64_t handleId, const std::vector<StreamComponent>& components,
                                          const StreamComponentConfiguration& configuration, bool restart);
    void SendICETrickleMessage(const ICECandidate& candidate);
    void SendICECompleteMessage(const std::string& streamId, bool outgoing);

    // Subscriptions.
    void SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId);
    void SendIncomingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration, bool restart);

    // Publishing.
    void StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings);
    void SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate);
    void SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration);
    void SendOutgoingStreamDetachMessage(const std::string& streamId);
    bool IsOutgoingStreamConnected(const std::string& streamId);

    // Participants.
    std::string GetIncomingStreamIDForParticipantID(const std::string& participantId);
    bool IsPublisherStream(const std::string& streamId);
    std::string GetIncomingStreamDisplayName(const std::string& streamId);
    // Which appearance of a remote participant ID this is: a number of this process that no other
    // participant, nor the same ID after it left or its subscription was made anew, ever has; 0
    // while no participant of that ID is in the room. Who it is, the service says.
    uint64_t GetParticipantAppearance(const std::string& participantId);

    // Moderation.
    void StartRecording();
    void StopRecording();
    void KickFromRoom(const std::string& participant);
    void MuteParticipant(const std::string& participant);
    void MuteAll();

    // No attempt to reach the media server has been answered since one failed.
    bool ServerUnreachable() const { return attempts_.ServerUnreachable(); }

    std::string GetRecordingID() const;
    uint64_t GetSessionID() const { return sessionId_; }
    uint64_t GetPrimaryHandleID() const { return primaryHandleId_; }

public Q_SLOTS:
    void OnWebSocketConnected();
    void OnWebSocketClosed();
    void OnWebSocketError(QAbstractSocket::SocketError error);
    void OnTextMessageReceived(const QString& message);
    void OnPong(quint64 elapsedTime, const QByteArray& payload);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    // The parts read the room's facts below and send through the client.
    friend class JanusJoinSequence;
    friend class JanusParticipants;
    friend class JanusPublishing;
    friend class JanusRoomEvents;

    bool HandleResponse(ResponseHandler handler, const json& message);
    bool HandleStreamConfigureResponse(const json& message);
    // The session the server made for this connection: those left behind by earlier connections to
    // this server are ended, and the keep-alive and the participant check start.
    void AdoptSession(uint64_t id);
    void ReportConnectionFailure();
    // The level of a line about one attempt to reach the media server: debug while it is gone.
    Logger::Level AttemptLevel(Logger::Level usual) const { return attempts_.Level(usual); }

    std::weak_ptr<VideoRoomConnection> owner_;
    bool subscriptionsEnabled_;
    bool publishPrimaryStream_;
    QWebSocket webSocket_;
    int32_t connectionKind_ = 0;
    int32_t serverKind_ = 0;
    std::string roomId_;
    uint64_t roomNumber_ = 0;
    std::string userId_;
    std::string primaryStreamId_;
    std::string primaryStreamName_;
    // The signalling URL of this socket connection: names the server its sessions live on.
    std::string signalingUrl_;
    ConnectionAttempts attempts_;
    uint64_t sessionId_ = 0;
    // Counts socket connections, so that work scheduled for one can tell it is out of date.
    uint64_t webSocketConnections_ = 0;
    uint64_t primaryHandleId_ = 0;
    std::map<std::string, ResponseHandler> transactions_;
    int keepAliveTimerId_ = -1;
    std::chrono::system_clock::time_point lastMessageTime_;
    std::chrono::system_clock::time_point lastPingTime_;
    bool pongReceived_ = true;
    int participantCheckTimerId_ = -1;

    std::unique_ptr<JanusJoinSequence> join_;
    std::unique_ptr<JanusParticipants> participants_;
    std::unique_ptr<JanusPublishing> publishing_;
    std::unique_ptr<JanusRoomEvents> events_;

    // Sessions of this process that may outlive their connection, with the signalling URL of the
    // server that made each: destroyed over a later connection to that server only.
    static inline std::map<uint64_t, std::string> pastSessions;
    // Nothing listened at the server's address: it was stopped, and its sessions ended with it.
    static void ForgetSessionsOf(const std::string& signalingUrl);
    // Sessions in use by a client that still exists; never destroyed on another client's behalf.
    static inline std::set<uint64_t> liveSessionIDs;
};

// A fresh 15-character transaction ID of distinct letters and digits.
std::string GenerateTransactionID();

// The text of a signalling message as it may be logged: API tokens and stream keys masked.
std::string RedactSignalingText(const nlohmann::json& message);
std::string RedactSignalingURL(const std::string& url);

} // namespace Halvoren
