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

#include <nlohmann/json.hpp>

#include "room/JanusVideoRoomClient.h"

namespace Halvoren {

// The signalling client's remote participants and its subscriptions to their streams: who is in
// the room (from the participant lists and the plug-in's events), a subscription handle per
// publisher, at most a few outstanding at once, each settled when it comes up, fails or times out;
// a publisher without a feed yet, or whose subscription failed, subscribed to again after a back-off.
//
// Threads: the Qt main thread, as its client; participantsMutex_ (recursive) guards
// remoteParticipants_, earlierAppearances_, pendingSubscriptions_ and pendingSubscriptionTimes_, so
// that the lookups may be called from any thread.
class JanusParticipants {
public:
    using json = nlohmann::json;
    using Message = JanusVideoRoomClient::Message;
    using Participant = JanusVideoRoomClient::Participant;
    using RemoteParticipant = JanusVideoRoomClient::RemoteParticipant;
    using StreamComponent = JanusVideoRoomClient::StreamComponent;

    explicit JanusParticipants(JanusVideoRoomClient& client);

    // A new socket connection: every subscription ended with the old one. The participants are kept
    // as earlier ones until the room's list says who is still there; their IDs are returned.
    std::vector<std::string> KeepAsEarlier();
    bool Empty();

    // Participants.
    bool AddOrUpdateParticipant(const Participant& participant);
    void RemoveParticipant(const std::string& participantId);
    void NotifyParticipantListChange();
    void UpdateParticipants(const json& data);
    // The streams of the previous socket connection whose IDs the room's participant list no longer
    // holds are removed, as any participant's who leaves.
    void RemoveStreamsNotListedAgain(const std::set<std::string>& listedStreamIds);
    bool HandleParticipantListRefreshResponse(const json& message);
    void HandlePublisherLeftRoom(const json& data);
    void HandlePublisherStoppedPublishing(const json& data);
    std::string GetRemoteParticipantIDForHandleID(uint64_t handleId);
    std::string GetIncomingStreamIDForParticipantID(const std::string& participantId);
    std::string GetIncomingStreamIDForHandleID(uint64_t handleId);
    bool IsPublisherStream(const std::string& streamId);
    std::string GetIncomingStreamDisplayName(const std::string& streamId);
    uint64_t GetParticipantAppearance(const std::string& participantId);

    // Subscriptions.
    bool SubscribeToIncomingStreamsIfNeeded();
    void RemoveTimedOutSubscriptions();
    bool SubscriptionsComplete();
    void RemovePendingSubscription(const std::string& participantId, bool* allComplete);
    void LogSubscriptionCountIfChanged();
    bool ShouldIgnoreIncomingStream(const std::string& streamId);
    bool HandleSubscriptionPluginAttachResponse(const json& message);
    bool HandleSubscriptionSDPResponse(const json& message);
    void SendSDPAnswerMessage(const std::string& sdp, const std::string& streamId);
    void SendIncomingStreamConfigureMessage(const std::string& streamId,
                                            const StreamComponentConfiguration& configuration, bool restart);
    uint64_t GetHandleIDForIncomingStreamID(const std::string& streamId);
    std::vector<StreamComponent> GetComponentsForIncomingStreamID(const std::string& streamId);
    // Janus reported the subscription of this handle up ("webrtcup").
    void OnSubscriptionUp(uint64_t handle);
    // A subscription's peer connection failed before it came up.
    void OnIncomingStreamConnectionFailed(const std::string& streamId);
    // Janus answered a subscription with "No such feed": the handle is let go, the subscription settled,
    // and a new one asked for after a back-off that doubles with each attempt, up to a bound.
    void WaitForFeed(const std::string& participantId, uint64_t handle);
    // A subscription whose connection failed (its checks went unanswered, or Janus hung it up) never
    // recovers by itself: it is settled, its handle and peer connection let go, and the publisher
    // subscribed to afresh after a back-off that doubles with each failure in a row, up to a bound.
    void ResubscribeAfterFailure(const std::string& participantId, const char* reason);

private:
    using Client = JanusVideoRoomClient;

    void HandleParticipantDeparture(const json& data, const char* key, const char* logLine);
    // A subscription that cannot come up is settled at once, so that our camera is not held back for it.
    void GiveUpSubscription(const std::string& participantId);
    // After a subscription settled: the join goes on once none is outstanding, else subscribing goes on.
    void ContinueAfterSubscription(bool allComplete);
    // Subscribes again to a publisher awaiting its feed, if it is still listed. attempt: the back-off's
    // attempt that asks, ignored once a later one was made; none for an announcement of its media.
    void RetrySubscription(const std::string& participantId, std::optional<int> attempt);
    // Back-offs of both kinds: after delay, `ifStillListed` runs under the participants' lock and then
    // `afterwards` without it, unless the socket connected anew (which joins afresh) or the participant
    // left or was listed anew meanwhile.
    void AfterBackOff(std::chrono::milliseconds delay, const std::string& participantId,
                      const std::shared_ptr<RemoteParticipant>& participant,
                      std::function<void(RemoteParticipant&)> ifStillListed, std::function<void()> afterwards);

    JanusVideoRoomClient& client_;
    std::recursive_mutex participantsMutex_;
    std::map<std::string, std::shared_ptr<RemoteParticipant>> remoteParticipants_;
    // The remote participants of earlier socket connections, their stream IDs by participant ID, until
    // the room's participant list says who is still there. Qt main thread only.
    std::map<std::string, std::string> earlierStreams_;
    // Their appearances, kept for them when the list names them again. Under participantsMutex_.
    std::map<std::string, uint64_t> earlierAppearances_;
    std::set<std::string> pendingSubscriptions_;
    std::map<std::string, std::chrono::steady_clock::time_point> pendingSubscriptionTimes_;
    bool recordingAgentPresent_ = false;
    size_t loggedSubscribedCount_ = 0;
    size_t loggedAttendeeCount_ = 0;
    size_t loggedParticipantCount_ = 0;
};

} // namespace Halvoren
