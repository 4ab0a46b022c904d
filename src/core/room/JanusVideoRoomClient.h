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
// Threads: a QObject of the Qt main thread; the socket, timers, dispatcher and handlers run there.
// participantsMutex (recursive) guards remoteParticipants, pendingSubscriptions and
// pendingSubscriptionTimes; outgoingStreamsMutex guards outgoingStreams and
// startedOutgoingStreamIds. The lookups taking them may be called from any thread, and so may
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

    // Join sequence.
    void StartSession();
    Message ComposeListParticipantsMessage();
    Message ComposeJoinAsPublisherMessage(uint64_t handleId, const std::string& streamId,
                                          const std::string& displayName);
    // Our camera's publication starts with the subscriptions, not after them: it and each subscription
    // have a handle of their own, which the server serves independently.
    void StartPrimaryOutgoingStreamIfNeeded();
    // No subscription is outstanding (each came up, failed or timed out).
    void OnSubscriptionsSettled();
    // The join completes once the primary stream is up and no subscription is outstanding.
    void CompleteJoinIfReady();
    // A stream's peer connection came up or failed (Qt main thread). The join fails when the primary
    // stream cannot come up; a failed subscription is not waited for.
    void OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected);

    // Stream plug-in messages.
    Message ComposePluginAttachMessage(const std::string& opaqueId);
    Message ComposeStreamConfigureMessage(uint64_t handleId, const std::vector<StreamComponent>& components,
                                          const StreamComponentConfiguration& configuration, bool restart);
    void SendICETrickleMessage(const ICECandidate& candidate);
    void SendICECompleteMessage(const std::string& streamId, bool outgoing);
    void SendStreamMetadataStartMessage(const std::shared_ptr<OutgoingStream>& stream);
    void SendStreamMetadataEndMessage(const std::string& streamId);

    // Subscriptions.
    bool SubscribeToIncomingStreamsIfNeeded();
    void RemoveTimedOutSubscriptions();
    bool SubscriptionsComplete();
    void RemovePendingSubscription(const std::string& participantId, bool* allComplete);
    void LogSubscriptionCountIfChanged();
    bool ShouldIgnoreIncomingStream(const std::string& streamId);
    void SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId);
    void SendIncomingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration, bool restart);
    uint64_t GetHandleIDForIncomingStreamID(const std::string& streamId);
    std::vector<StreamComponent> GetComponentsForIncomingStreamID(const std::string& streamId);

    // Publishing.
    void StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings);
    void SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp);
    void SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate);
    void SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration);
    void SendOutgoingStreamDetachMessage(const std::string& streamId);
    std::shared_ptr<OutgoingStream> GetOutgoingStreamInfo(const std::string& streamId);
    std::shared_ptr<OutgoingStream> GetOutgoingStreamInfoForTransaction(const std::string& transaction);
    uint64_t GetHandleIDForOutgoingStreamID(const std::string& streamId);
    std::string GetOutgoingStreamIDForHandleID(uint64_t handleId);
    std::vector<StreamComponent> GetComponentsForOutgoingStreamID(const std::string& streamId);
    bool IsOutgoingStream(const std::string& streamId);
    bool WasOutgoingStream(const std::string& streamId);
    bool IsOutgoingStreamConnected(const std::string& streamId);

    // Participants.
    bool AddOrUpdateParticipant(const Participant& participant);
    void RemoveParticipant(const std::string& participantId);
    void NotifyParticipantListChange();
    void UpdateParticipants(const json& data);
    // The streams of the previous socket connection whose IDs the room's participant list no longer
    // holds are removed, as any participant's who leaves.
    void RemoveStreamsNotListedAgain(const std::set<std::string>& listedStreamIds);
    std::string GetRemoteParticipantIDForHandleID(uint64_t handleId);
    std::string GetIncomingStreamIDForParticipantID(const std::string& participantId);
    std::string GetIncomingStreamIDForHandleID(uint64_t handleId);
    bool IsPublisherStream(const std::string& streamId);
    std::string GetIncomingStreamDisplayName(const std::string& streamId);
    // Which appearance of a remote participant ID this is: a number of this process that no other
    // participant, nor the same ID after it left or its subscription was made anew, ever has; 0
    // while no participant of that ID is in the room. Who it is, the service says.
    uint64_t GetParticipantAppearance(const std::string& participantId);

    // Room events and moderation.
    bool HandlePluginEvent(const json& message);
    void HandlePluginError(const json& message);
    void StartRecording();
    void StopRecording();
    void KickFromRoom(const std::string& participant);
    void MuteParticipant(const std::string& participant);
    void MuteAll();

    // No attempt to reach the media server has been answered since one failed.
    bool ServerUnreachable() const { return attempts_.ServerUnreachable(); }

    std::string GetRecordingID() const { return recordingId_; }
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
    bool HandleResponse(ResponseHandler handler, const json& message);
    bool HandleCreateSessionResponse(const json& message);
    bool HandlePrimaryPluginAttachResponse(const json& message);
    bool HandleRoomExistenceResponse(const json& message);
    bool HandleCreateRoomResponse(const json& message);
    bool HandleParticipantListResponse(const json& message);
    bool HandlePrimaryJoinRoomResponse(const json& message);
    bool HandleParticipantListRefreshResponse(const json& message);
    bool HandleSubscriptionPluginAttachResponse(const json& message);
    bool HandleSubscriptionSDPResponse(const json& message);
    bool HandleOutgoingStreamPluginAttachResponse(const json& message);
    bool HandleOutgoingStreamJoinRoomResponse(const json& message);
    bool HandleOutgoingStreamPublishResponse(const json& message);
    bool HandleOutgoingStreamConfigurationUpdateResponse(const json& message);
    bool HandleStreamConfigureResponse(const json& message);
    void HandleRecordingEvent(const json& data);
    void HandleKickEvent(const json& data);
    void HandleMuteEvent(const json& data);
    void HandleRoomReallocatedEvent(const json& data);
    void HandlePublisherLeftRoom(const json& data);
    void HandlePublisherStoppedPublishing(const json& data);
    void HandleParticipantDeparture(const json& data, const char* key, const char* logLine);
    void CompleteJoinSequence(bool joined);
    // Our camera's publication that neither comes up nor fails (a publish the server leaves
    // unanswered, a connection that stays "connecting") would hold the join for good: past a bound
    // it counts as a failed connection, and the connection starts over.
    void WatchPrimaryStreamSetup();
    // A subscription that cannot come up is settled at once, so that our camera is not held back for it.
    void GiveUpSubscription(const std::string& participantId);
    // After a subscription settled: the join goes on once none is outstanding, else subscribing goes on.
    void ContinueAfterSubscription(bool allComplete);
    // Janus answered a subscription with "No such feed": the handle is let go, the subscription settled,
    // and a new one asked for after a back-off that doubles with each attempt, up to a bound.
    void WaitForFeed(const std::string& participantId, uint64_t handle);
    // Subscribes again to a publisher awaiting its feed, if it is still listed. attempt: the back-off's
    // attempt that asks, ignored once a later one was made; none for an announcement of its media.
    void RetrySubscription(const std::string& participantId, std::optional<int> attempt);
    // A subscription whose connection failed (its checks went unanswered, or Janus hung it up) never
    // recovers by itself: it is settled, its handle and peer connection let go, and the publisher
    // subscribed to afresh after a back-off that doubles with each failure in a row, up to a bound.
    void ResubscribeAfterFailure(const std::string& participantId, const char* reason);
    // Back-offs of both kinds: after delay, `ifStillListed` runs under the participants' lock and then
    // `afterwards` without it, unless the socket connected anew (which joins afresh) or the participant
    // left or was listed anew meanwhile.
    void AfterBackOff(std::chrono::milliseconds delay, const std::string& participantId,
                      const std::shared_ptr<RemoteParticipant>& participant,
                      std::function<void(RemoteParticipant&)> ifStillListed, std::function<void()> afterwards);
    void SendModerationRequest(json body);
    json RoomMember() const;
    std::string JoinDisplayName(const std::string& streamId, StreamType type);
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
    uint64_t privateId_ = 0;
    // Our own publisher's ID in the room: a generic server lists it among the participants.
    std::string ownPublisherId_;
    std::map<std::string, ResponseHandler> transactions_;
    bool roomConnectionReported_ = false;
    bool primaryStreamSetupStarted_ = false;
    bool joinSequenceComplete_ = false;
    // The primary stream's publish answer arrived, and its peer connection is up; both complete the join.
    bool primaryStreamPublished_ = false;
    bool primaryStreamConnected_ = false;
    int keepAliveTimerId_ = -1;
    std::chrono::system_clock::time_point lastMessageTime_;
    std::chrono::system_clock::time_point lastPingTime_;
    bool pongReceived_ = true;
    int participantCheckTimerId_ = -1;
    bool participantCheckEnabled_ = false;
    std::recursive_mutex participantsMutex_;
    std::map<std::string, std::shared_ptr<RemoteParticipant>> remoteParticipants_;
    // The remote participants of earlier socket connections, their stream IDs by participant ID, until
    // the room's participant list says who is still there. Qt main thread only.
    std::map<std::string, std::string> earlierStreams_;
    // Their appearances, kept for them when the list names them again. Under participantsMutex_.
    std::map<std::string, uint64_t> earlierAppearances_;
    std::set<std::string> pendingSubscriptions_;
    std::map<std::string, std::chrono::steady_clock::time_point> pendingSubscriptionTimes_;
    std::mutex outgoingStreamsMutex_;
    std::map<std::string, std::shared_ptr<OutgoingStream>> outgoingStreams_;
    std::set<std::string> startedOutgoingStreamIds_;
    std::string recordingId_;
    bool recordingAgentPresent_ = false;
    size_t loggedSubscribedCount_ = 0;
    size_t loggedAttendeeCount_ = 0;
    size_t loggedParticipantCount_ = 0;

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
