#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "room/JanusVideoRoomClient.h"

namespace Halvoren {

// The signalling client's room join: session, primary plug-in handle, the room's existence (made if
// missing), the participant list, the join as publisher, then our camera's publication alongside the
// subscriptions. The join completes once our camera's connection is up and no subscription is
// outstanding. Qt main thread only, as its client.
class JanusJoinSequence {
public:
    using json = nlohmann::json;
    using Message = JanusVideoRoomClient::Message;
    using Participant = JanusVideoRoomClient::Participant;

    explicit JanusJoinSequence(JanusVideoRoomClient& client);

    // A new socket connection joins afresh.
    void Reset();

    void StartSession();
    Message ComposeListParticipantsMessage();
    Message ComposeJoinAsPublisherMessage(uint64_t handleId, const std::string& streamId,
                                          const std::string& displayName);
    std::string JoinDisplayName(const std::string& streamId, StreamType type);
    json RoomMember() const;

    bool HandleCreateSessionResponse(const json& message);
    bool HandlePrimaryPluginAttachResponse(const json& message);
    bool HandleRoomExistenceResponse(const json& message);
    bool HandleCreateRoomResponse(const json& message);
    bool HandleParticipantListResponse(const json& message);
    bool HandlePrimaryJoinRoomResponse(const json& message);

    // Our camera's publication starts with the subscriptions, not after them: it and each subscription
    // have a handle of their own, which the server serves independently.
    void StartPrimaryOutgoingStreamIfNeeded();
    // No subscription is outstanding (each came up, failed or timed out).
    void OnSubscriptionsSettled();
    // The join completes once the primary stream is up and no subscription is outstanding.
    void CompleteJoinIfReady();
    // A stream's peer connection came up or failed. The join fails when the primary stream cannot
    // come up; a failed subscription is not waited for.
    void OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected);
    // The server answered our camera's publish.
    void OnPrimaryStreamPublished();
    void CompleteJoinSequence(bool joined);

    bool RoomConnectionReported() const { return roomConnectionReported_; }
    bool JoinSequenceComplete() const { return joinSequenceComplete_; }
    // The room is listed again periodically once the join's subscriptions settled.
    bool ParticipantCheckEnabled() const { return participantCheckEnabled_; }
    uint64_t PrivateID() const { return privateId_; }
    const std::string& OwnPublisherID() const { return ownPublisherId_; }

private:
    using Client = JanusVideoRoomClient;

    // Our camera's publication that neither comes up nor fails (a publish the server leaves
    // unanswered, a connection that stays "connecting") would hold the join for good: past a bound
    // it counts as a failed connection, and the connection starts over.
    void WatchPrimaryStreamSetup();

    JanusVideoRoomClient& client_;
    uint64_t privateId_ = 0;
    // Our own publisher's ID in the room: a generic server lists it among the participants.
    std::string ownPublisherId_;
    bool roomConnectionReported_ = false;
    bool primaryStreamSetupStarted_ = false;
    bool joinSequenceComplete_ = false;
    // The primary stream's publish answer arrived, and its peer connection is up; both complete the join.
    bool primaryStreamPublished_ = false;
    bool primaryStreamConnected_ = false;
    bool participantCheckEnabled_ = false;
};

} // namespace Halvoren
