// The room join sequence and the stream plug-in messages of the signalling client.
#include <cstdio>

#include <QTimer>

#include "log/Logger.h"
#include "room/ICECandidate.h"
#include "room/JanusJson.h"
#include "room/JanusVideoRoomClient.h"
#include "room/RoomEnvironment.h"
#include "capture/StreamUtils.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
// From the start of our camera's publication to its connection being up: a second under normal
// conditions, a few on a loaded machine over a lossy network.
constexpr std::chrono::seconds kPrimaryStreamSetupLimit {20};

// The object test on "data" comes before at("id"), because at() throws when the key is missing.
// Both answers that hand out an ID, the session's and the primary handle's, go through this check
// before the ID is read.
bool IsSuccessWithNumericId(const nlohmann::json& message)
{
    return IsString(message, "janus", "success") && Member(message, "data").is_object() &&
           Member(message.at("data"), "id").is_number();
}

// The plug-in's own answer sits two levels down, in "plugindata" and then "data". The result is a
// reference, so the handlers use it only while the message it was read from is alive.
const nlohmann::json& PluginData(const nlohmann::json& message)
{
    return Member(Member(message, "plugindata"), "data");
}
} // namespace

// The type of the room's name depends on the server: kind 0 takes the room ID as a string, kinds 2
// and 3 take the room number. Null means that the request carries no room, so callers test for it
// and leave "room" out instead of sending a JSON null.
nlohmann::json JanusVideoRoomClient::RoomMember() const
{
    if (serverKind_ == 0)
        return roomId_;
    if (serverKind_ == 2 || serverKind_ == 3)
        return roomNumber_;
    return nullptr;
}

// First step of the join, which then runs from answer to answer: session, primary handle,
// "exists", "create" if the room is missing, participant list, join as publisher, then
// subscriptions and our own stream. Each handler stores what the next request needs, such as
// sessionId_ or primaryHandleId_, before it sends that request, so the steps cannot be reordered.
// A request that cannot be sent is reported as a connection failure, since no answer would come to
// carry the sequence on.
void JanusVideoRoomClient::StartSession()
{
    LOG(Logger::Debug, kCategory, "Creating Janus API session");
    if (!Send(ComposeMessage(json{{"janus", "create"}}), CreateSession))
        ReportConnectionFailure();
}

// Needs sessionId_, so it is composed only after the session's answer was taken in. The plug-in
// differs by server kind, and on kind 0 with connection kind 1 the opaque ID is also passed as
// "id_override".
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

// Goes out on the primary handle, so that handle must be attached first.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposeListParticipantsMessage()
{
    json body{{"request", "listparticipants"}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    return ComposePluginMessage(primaryHandleId_, std::move(body));
}

// How the server learns the stream ID depends on its kind. Kind 0 gets it as the publisher's "id".
// Kinds 2 and 3 get no "id", so Janus picks the publisher ID itself and the stream ID travels in
// "metadata". The pin is read from the owner, and is left out when it is empty or the owner is
// gone.
JanusVideoRoomClient::Message JanusVideoRoomClient::ComposeJoinAsPublisherMessage(uint64_t handleId,
                                                                                  const std::string& streamId,
                                                                                  const std::string& displayName)
{
    json body{{"request", "join"}, {"ptype", "publisher"}, {"display", displayName}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    if (serverKind_ == 0)
        body["id"] = streamId;
    if (serverKind_ == 2 || serverKind_ == 3) {
        body["metadata"] = json{{"stream_id", streamId}};
        if (auto connection = owner_.lock(); connection && !connection->GetGenericParameters().pin.empty())
            body["pin"] = connection->GetGenericParameters().pin;
    }
    Message message = ComposePluginMessage(handleId, std::move(body));
    // Set on the composed message and not in the plug-in body, which was already handed over
    // above.
    if (serverKind_ == 0 && connectionKind_ == 1)
        message.json["halvoren_params"] = json{{"id_override", streamId}, {"display_override", displayName}};
    return message;
}

// Returns true once the answer itself was valid, even if the next request could not be sent; that
// failure is reported separately. The other handlers of the join keep to the same rule.
bool JanusVideoRoomClient::HandleCreateSessionResponse(const json& message)
{
    if (!IsSuccessWithNumericId(message))
        return UnexpectedContent("HandleCreateSessionResponse");
    LOG(Logger::Debug, kCategory, "Janus session created");
    // Sessions left behind by earlier connections to this server are ended here; a session another
    // live client of this process still uses is left alone (and ended once that client is gone), and
    // so is one of another server, which this one does not know.
    std::map<uint64_t, std::string> kept;
    // Walks a copy, so a change to pastSessions during DestroySession cannot upset the loop.
    // sessionId_ is still this client's previous session here, which is why it is ended although
    // it is in liveSessionIDs. With past sessions 7 and 9 on this server and 4 on another, 7 being
    // our previous one and 9 live in another client, only 7 is destroyed; 9 and 4 are kept.
    for (const auto& [id, server] : std::map<uint64_t, std::string>(pastSessions)) {
        if (server != signalingUrl_ || (id != sessionId_ && liveSessionIDs.count(id)))
            kept.emplace(id, server);
        else
            DestroySession(id);
    }
    // The kept sessions replace the map before the new one is added; the other way round the new
    // session would be lost from it and never be ended later. Likewise the previous ID leaves
    // liveSessionIDs before sessionId_ is overwritten, while it is still known.
    pastSessions = std::move(kept);
    liveSessionIDs.erase(sessionId_);
    sessionId_ = U64(message.at("data").at("id"));
    pastSessions.emplace(sessionId_, signalingUrl_);
    liveSessionIDs.insert(sessionId_);
    StartKeepAlive();
    StartParticipantCheck();
    LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for primary interaction");
    if (!Send(ComposePluginAttachMessage(primaryStreamId_), PrimaryPluginAttach))
        ReportConnectionFailure();
    return true;
}

bool JanusVideoRoomClient::HandlePrimaryPluginAttachResponse(const json& message)
{
    if (!IsSuccessWithNumericId(message))
        return UnexpectedContent("HandlePrimaryPluginAttachResponse");
    // Stored before anything else is sent: the requests that follow, up to our own join, are
    // addressed to this handle.
    primaryHandleId_ = U64(message.at("data").at("id"));
    LOG(Logger::Debug, kCategory, "Attached to plugin, primary handle %llu",
        static_cast<unsigned long long>(primaryHandleId_));
    LOG(Logger::Debug, kCategory, "Checking whether room exists: %s", roomId_.c_str());
    json body{{"request", "exists"}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    if (!Send(ComposePluginMessage(primaryHandleId_, std::move(body)), RoomExistence))
        ReportConnectionFailure();
    return true;
}

// A missing room is created, except on server kind 2, where the owner is told and the sequence
// stops. An existing room leads to the participant list, or straight to completion if this client
// neither subscribes nor publishes, in which case it never joins as a publisher.
bool JanusVideoRoomClient::HandleRoomExistenceResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "success") || !Member(message, "plugindata").is_object() ||
        !Member(data, "exists").is_boolean())
        return UnexpectedContent("HandleRoomExistenceResponse");
    if (data.at("exists").get<bool>()) {
        LOG(Logger::Debug, kCategory, "Room exists");
        if (subscriptionsEnabled_ || publishPrimaryStream_) {
            LOG(Logger::Debug, kCategory, "Listing participants");
            SendWithFailCallback(ComposeListParticipantsMessage(), ParticipantList);
        } else {
            CompleteJoinSequence(false);
        }
    } else if (serverKind_ == 2) {
        LOG(Logger::Error, kCategory, "Room does not exist");
        if (auto connection = owner_.lock())
            connection->OnRoomDoesNotExist();
    } else {
        LOG(Logger::Debug, kCategory, "Room does not exist, creating");
        // With "require_pvtid" Janus wants a subscriber to give the private ID of a joined
        // publisher, so our own join has to be answered before subscriptions can be requested.
        // "notify_joining" makes Janus announce participants who join without publishing.
        json body{{"request", "create"},
                  {"publishers", 10},
                  {"require_pvtid", true},
                  {"notify_joining", true},
                  {"audiocodec", "multiopus,opus,l16,l16-48"},
                  {"videocodec", "vp8,vp9,av1,h265,h264"},
                  {"fir_freq", 10}};
        if (const json room = RoomMember(); !room.is_null())
            body["room"] = room;
        SendWithFailCallback(ComposePluginMessage(primaryHandleId_, std::move(body)), CreateRoom);
    }
    return true;
}

bool JanusVideoRoomClient::HandleCreateRoomResponse(const json& message)
{
    // Participants who join a new room at the same moment all find it missing and all create it; Janus
    // answers all but the first that it exists now (427), which serves as well. Left unhandled, that
    // answer used to leave the join waiting for ever.
    const json& data = PluginData(message);
    const bool success = IsString(message, "janus", "success");
    const bool created = success && IsString(data, "videoroom", "created");
    // Janus reports a plug-in error inside a "success" envelope, so the envelope alone does not
    // tell whether the room was made. The type is tested before get(), which throws on a value
    // that is not a number.
    const json& errorCode = Member(data, "error_code");
    const bool createdMeanwhile = success && errorCode.is_number_integer() && errorCode.get<int64_t>() == 427;
    if (!created && !createdMeanwhile)
        return UnexpectedContent("HandleCreateRoomResponse");
    LOG(Logger::Debug, kCategory, created ? "Room successfully created" : "Room was created by another participant meanwhile");
    if (subscriptionsEnabled_ || publishPrimaryStream_) {
        LOG(Logger::Debug, kCategory, "Listing participants");
        if (!Send(ComposeListParticipantsMessage(), ParticipantList))
            ReportConnectionFailure();
    } else {
        CompleteJoinSequence(false);
    }
    return true;
}

// Connection kinds 0 and 2 derive the name from the stream's identifier and the primary name. Kind
// 1 uses the primary name and falls back to a name for the stream type only if it is empty. Other
// kinds send the primary name as it is.
std::string JanusVideoRoomClient::JoinDisplayName(const std::string& streamId, StreamType type)
{
    std::string name = primaryStreamName_;
    if (connectionKind_ == 0 || connectionKind_ == 2)
        name = StreamUtils::GetOutgoingStreamDisplayName(StreamIdentifier(streamId, true), primaryStreamName_);
    else if (connectionKind_ == 1 && name.empty())
        name = StreamUtils::GetStreamKeyDisplayNameForStreamType(type);
    return name;
}

// Merges the publishers in "participants" and the others in "attendees" into one list, updates the
// known participants from it and then joins. The join is sent even if our camera is not published,
// because its answer brings the private ID.
bool JanusVideoRoomClient::HandleParticipantListResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "success") || !Member(data, "participants").is_array())
        return UnexpectedContent("HandleParticipantListResponse");
    LOG(Logger::Debug, kCategory, "Received participant list");
    std::vector<Participant> listed;
    std::set<std::string> publisherIds;
    for (const json& element : data.at("participants")) {
        listed.emplace_back(element, true);
        publisherIds.insert(listed.back().id);
    }
    // Unlike "participants", this list may be missing. Someone in both lists counts as a
    // publisher: with publishers 1 and 2 and attendees 2 and 3, the result is 1 and 2 as
    // publishers and 3 as an attendee.
    if (Member(data, "attendees").is_array()) {
        for (const json& element : data.at("attendees")) {
            Participant participant(element, false);
            if (!publisherIds.count(participant.id))
                listed.push_back(std::move(participant));
        }
    }
    std::set<std::string> listedStreamIds;
    for (const auto& participant : listed)
        listedStreamIds.insert(participant.streamId);
    // Gets the stream IDs of both lists, so an attendee counts as listed too. It runs before the
    // listed participants are added or updated.
    RemoveStreamsNotListedAgain(listedStreamIds);
    for (const auto& participant : listed)
        AddOrUpdateParticipant(participant);
    const std::string displayName =
        JoinDisplayName(primaryStreamId_, StreamIdentifier(primaryStreamId_, true).type);
    LOG(Logger::Debug, kCategory, "Joining room as publisher for primary outgoing stream");
    if (!Send(ComposeJoinAsPublisherMessage(primaryHandleId_, primaryStreamId_, displayName), PrimaryJoinRoom))
        ReportConnectionFailure();
    return true;
}

// Keeps the IDs this join was given, then starts subscriptions and our own stream. "id" may be a
// string or a number, so only its presence is required, while "private_id" has to be a number.
bool JanusVideoRoomClient::HandlePrimaryJoinRoomResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "event") || !Has(data, "id") || data.at("id").is_null() ||
        !Member(data, "private_id").is_number())
        return UnexpectedContent("HandlePrimaryJoinRoomResponse");
    privateId_ = U64(data.at("private_id"));
    // Kept as text whichever form the server uses: the number 4711 and the string "4711" both
    // become "4711".
    ownPublisherId_ = data.at("id").is_string() ? data.at("id").get<std::string>() : std::to_string(U64(data.at("id")));
    LOG(Logger::Debug, kCategory, "Joined room, primary private ID %llu", static_cast<unsigned long long>(privateId_));
    bool empty;
    {
        // Only the emptiness is read under the lock; it is released before the requests below are
        // made.
        std::lock_guard lock(participantsMutex_);
        empty = remoteParticipants_.empty();
    }
    // The subscriptions' requests go first; our camera's offer is made while they are answered.
    if (subscriptionsEnabled_ && !empty) {
        SubscribeToIncomingStreamsIfNeeded();
        StartPrimaryOutgoingStreamIfNeeded();
    } else {
        LOG(Logger::Debug, kCategory,
            subscriptionsEnabled_ ? "No streams found to subscribe to" : "Skipping subscriptions as disabled");
        StartPrimaryOutgoingStreamIfNeeded();
        // With nothing to wait for, the subscriptions count as settled at once. This calls the
        // start of the primary stream a second time, which returns immediately because its flag is
        // already set.
        OnSubscriptionsSettled();
    }
    return true;
}

// Reached when no subscription is pending, either because there was none to make or because the
// last one was completed or given up. It may run more than once: the stream's start and the join's
// completion each check a flag of their own.
void JanusVideoRoomClient::OnSubscriptionsSettled()
{
    participantCheckEnabled_ = true;
    StartPrimaryOutgoingStreamIfNeeded();
    CompleteJoinIfReady();
}

// Called again whenever one of its conditions may have changed; the call that finds them all met
// completes the join. For example, with publishing on and the stream published but not connected
// it returns, and OnStreamConnectionChanged calls it again once the connection is up. Testing
// primaryStreamSetupStarted_ first keeps settled subscriptions from completing the join before our
// own stream was dealt with.
void JanusVideoRoomClient::CompleteJoinIfReady()
{
    if (joinSequenceComplete_ || !primaryStreamSetupStarted_)
        return;
    if (publishPrimaryStream_ && !(primaryStreamPublished_ && primaryStreamConnected_))
        return;
    if (subscriptionsEnabled_ && !SubscriptionsComplete())
        return;
    CompleteJoinSequence(true);
}

// Several paths lead here, and the flag lets only the first one through. It is set only if the
// owner still exists, and before any work is done, so that a call made during the setup returns at
// once.
void JanusVideoRoomClient::StartPrimaryOutgoingStreamIfNeeded()
{
    auto connection = owner_.lock();
    if (!connection || primaryStreamSetupStarted_)
        return;
    primaryStreamSetupStarted_ = true;
    if (joinSequenceComplete_)
        return;
    // A record already held for this stream may carry the handle of an earlier connection. If we
    // publish, it is replaced by a new record below; if not, this update is what keeps it usable.
    if (auto record = GetOutgoingStreamInfo(primaryStreamId_))
        record->handleId = primaryHandleId_;
    if (publishPrimaryStream_) {
        LOG(Logger::Debug, kCategory, "Starting primary outgoing stream");
        const BasicStreamSettings settings = connection->ApplyPrimaryOutgoingStreamSettings();
        {
            // The record is in the map before the stream is published, because messages sent for
            // the stream look up their handle by its ID and ICE candidates without a handle are
            // dropped. The lock ends with this block, so the owner is called without it.
            std::lock_guard lock(outgoingStreamsMutex_);
            auto record = std::make_shared<OutgoingStream>();
            record->streamId = primaryStreamId_;
            record->streamType = settings.type;
            record->frameRate = static_cast<float>(settings.video.frameRate);
            record->resolution = settings.video.resolution;
            record->colorCharacteristics = settings.video.colorCharacteristics;
            record->bitrate = settings.maxBitRate;
            record->handleId = primaryHandleId_;
            // Set without waiting for the peer connection. Whether that is up is held in
            // primaryStreamConnected_, which CompleteJoinIfReady tests.
            record->connected = true;
            outgoingStreams_[primaryStreamId_] = record;
            startedOutgoingStreamIds_.insert(primaryStreamId_);
        }
        connection->PublishOutgoingStream(primaryStreamId_);
        WatchPrimaryStreamSetup();
    } else {
        LOG(Logger::Debug, kCategory, "Skipping primary outgoing stream setup");
        // Without a publication there is no connection to wait for, so the join may complete right
        // here if the subscriptions are done too.
        connection->AddOutgoingStream(primaryStreamId_);
        CompleteJoinIfReady();
    }
}

void JanusVideoRoomClient::WatchPrimaryStreamSetup()
{
    // The timer belongs to this object, so Qt drops it if the client is destroyed first. The
    // connection count is captured by value: a timer started on connection 3 finds 4 after a
    // reconnect and does nothing, instead of failing the new attempt. It also stays silent if the
    // socket is down.
    QTimer::singleShot(kPrimaryStreamSetupLimit, this, [this, connectionCount = webSocketConnections_] {
        if (webSocketConnections_ != connectionCount || joinSequenceComplete_ ||
            webSocket_.state() != QAbstractSocket::ConnectedState)
            return;
        LOG(Logger::Error, kCategory, "The primary stream did not come up within %lld s: the room is not joined",
            static_cast<long long>(kPrimaryStreamSetupLimit.count()));
        ReportConnectionFailure();
    });
}

// Only the primary stream matters among the outgoing ones, and only until the join is complete.
// Its failure is reported at once, without waiting for the time limit. For incoming streams only
// failures are handled here.
void JanusVideoRoomClient::OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected)
{
    if (outgoing) {
        if (streamId != primaryStreamId_ || joinSequenceComplete_)
            return;
        if (!connected) {
            LOG(Logger::Error, kCategory, "The primary stream's connection failed: the room is not joined");
            ReportConnectionFailure();
            return;
        }
        primaryStreamConnected_ = true;
        CompleteJoinIfReady();
        return;
    }
    if (connected)
        return;
    std::string participantId;
    {
        std::lock_guard lock(participantsMutex_);
        // Looks for a subscription that was requested and is neither up nor already marked as
        // failed, so a failure is not counted twice. The ID is copied out and the lock released
        // before the retry is arranged; an empty ID means that no such participant was found.
        for (const auto& [id, participant] : remoteParticipants_)
            if (participant->streamId == streamId && participant->subscriptionRequested && !participant->subscribed &&
                !participant->subscriptionFailed)
                participantId = id;
    }
    if (participantId.empty())
        return;
    LOG(Logger::Warning, kCategory, "Subscription to %s failed; not waiting for it", streamId.c_str());
    ResubscribeAfterFailure(participantId, "its connection failed");
}

// Marks the participant as failed, which settles its subscription, and takes it off the pending
// ones. The participant may have left meanwhile; the pending entry is removed all the same,
// otherwise the join would keep waiting for it.
void JanusVideoRoomClient::GiveUpSubscription(const std::string& participantId)
{
    bool allComplete = false;
    {
        std::lock_guard lock(participantsMutex_);
        if (auto it = remoteParticipants_.find(participantId); it != remoteParticipants_.end())
            it->second->subscriptionFailed = true;
        RemovePendingSubscription(participantId, &allComplete);
    }
    ContinueAfterSubscription(allComplete);
}

// After one subscription is settled, either the join moves on or the subscriptions still needed
// are requested.
void JanusVideoRoomClient::ContinueAfterSubscription(bool allComplete)
{
    if (allComplete) {
        LOG(Logger::Debug, kCategory, "All subscriptions complete");
        OnSubscriptionsSettled();
    } else {
        SubscribeToIncomingStreamsIfNeeded();
    }
}

// Both flags are set before the owner is called, so whatever it does in response already finds the
// join complete. From then on the setup time limit and the primary stream's connection changes no
// longer fail the join. The argument only selects the log text.
void JanusVideoRoomClient::CompleteJoinSequence(bool joined)
{
    LOG(Logger::Debug, kCategory,
        joined ? "Room join sequence complete" : "Room join sequence complete (not subscribing or publishing)");
    joinSequenceComplete_ = true;
    roomConnectionReported_ = true;
    if (auto connection = owner_.lock())
        connection->OnRoomConnectionComplete();
}

// An unset video or audio option means "leave as it is" and is left out of the request, which is
// different from false. On server kinds 2 and 3 the choice is made per component: for video with
// mid "0" and audio with mid "1", video false and audio unset give one entry, mid "0" with send
// false. Kind 0 takes one flag per medium for the whole stream.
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
        if (configuration.video)
            body["video"] = *configuration.video;
        if (configuration.audio)
            body["audio"] = *configuration.audio;
        body["data"] = true;
    }
    // Asks Janus for an ICE restart; the member is left out otherwise.
    if (restart)
        body["restart"] = true;
    return ComposePluginMessage(handleId, std::move(body));
}

// A refusal is only logged. The answer still counts as handled, and the stream keeps running with
// its earlier settings.
bool JanusVideoRoomClient::HandleStreamConfigureResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "event") || !Has(message, "transaction") || !data.is_object() ||
        !Member(data, "configured").is_string())
        return UnexpectedContent("HandleStreamConfigureResponse");
    if (data.at("configured").get<std::string>() != "ok")
        LOG(Logger::Error, kCategory, "Failed to configure stream");
    return true;
}

// A handle of 0 means that the stream is not known or not attached yet. The candidate is then
// dropped, not queued, so the handle has to exist before candidates are gathered.
void JanusVideoRoomClient::SendICETrickleMessage(const ICECandidate& candidate)
{
    const uint64_t handle = candidate.outgoing ? GetHandleIDForOutgoingStreamID(candidate.streamId)
                                               : GetHandleIDForIncomingStreamID(candidate.streamId);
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

// Tells Janus that no more candidates follow for this stream. It uses the same handle lookup as
// the candidates and is dropped in the same way without one.
void JanusVideoRoomClient::SendICECompleteMessage(const std::string& streamId, bool outgoing)
{
    const uint64_t handle =
        outgoing ? GetHandleIDForOutgoingStreamID(streamId) : GetHandleIDForIncomingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending ICE complete message for stream ID: %s", streamId.c_str());
    Send(ComposeMessage(json{{"janus", "trickle"},
                             {"session_id", sessionId_},
                             {"handle_id", handle},
                             {"candidate", {{"completed", true}}}}),
         NoHandler);
}

// Only server kind 0 gets stream metadata. It goes out on the primary handle whichever stream it
// describes, and "streamId" says which one is meant.
void JanusVideoRoomClient::SendStreamMetadataStartMessage(const std::shared_ptr<OutgoingStream>& stream)
{
    if (serverKind_ != 0 || !stream)
        return;
    std::string typeText = StreamUtils::GetStreamTypeName(stream->streamType);
    if (connectionKind_ == 1) {
        if (auto connection = owner_.lock()) {
            const StreamKeyConnectionParameters parameters = connection->GetStreamKeyParameters();
            // The suffix is added only if a trigger is configured: type "T" with suffix "A"
            // becomes "T: A", with an empty suffix "T: Unknown", and without a trigger it stays
            // "T".
            if (!parameters.typeSuffixTrigger.empty())
                typeText += ": " + (parameters.typeSuffix.empty() ? std::string("Unknown") : parameters.typeSuffix);
        }
    }
    char frameRate[64];
    // The rate is sent as text with six decimals, so 30 becomes "30.000000". The buffer holds even
    // the largest float, which needs 46 characters in this form.
    std::snprintf(frameRate, sizeof frameRate, "%f", static_cast<double>(stream->frameRate));
    json body{{"request", "start_native_desktop_stream"},
              {"streamId", stream->streamId},
              {"streamType", typeText},
              {"resolution", StreamUtils::VideoResolutionToString(stream->resolution)},
              {"framerate", frameRate},
              {"colorSpace", stream->colorCharacteristics.ToJSONString()},
              {"userId", userId_},
              {"roomId", roomId_},
              {"platform", RoomEnvironment::AppPlatformAndVersion()},
              {"os", RoomEnvironment::OperatingSystemAndVersion()}};
    Send(ComposePluginMessage(primaryHandleId_, std::move(body)), NoHandler);
}

// Needs only the stream's ID and not its record, so it can still be sent after the record is gone.
void JanusVideoRoomClient::SendStreamMetadataEndMessage(const std::string& streamId)
{
    if (serverKind_ != 0)
        return;
    Send(ComposePluginMessage(primaryHandleId_, json{{"request", "end_native_desktop_stream"}, {"streamId", streamId}}),
         NoHandler);
}

} // namespace Halvoren
