/*
 * Joins a Janus video room one request at a time: each handler checks the answer to the last
 * request and sends the next. Once we have joined as publisher the chain ends: the answer to our
 * camera's publish, its peer connection and the subscriptions settle in whatever order they come,
 * and each such event asks CompleteJoinIfReady whether the last condition is met. The flags that
 * record this progress belong to one socket connection, so Reset has to run before the session is
 * started on a new one. Nothing is retried here; a join that cannot go on is reported to the
 * client as a connection failure.
 */
#include "room/JanusJoinSequence.h"

#include <QTimer>

#include "log/Logger.h"
#include "room/JanusJson.h"
#include "room/JanusParticipants.h"
#include "room/JanusPublishing.h"
#include "capture/StreamUtils.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
// From the start of our camera's publication to its connection being up: a second under normal
// conditions, a few on a loaded machine over a lossy network.
constexpr std::chrono::seconds kPrimaryStreamSetupLimit {20};

// Session creation and plug-in attach are answered alike, with the new ID under data.id. The
// checks run left to right, so data is known to exist before at() reads it, which would throw on a
// missing key.
bool IsSuccessWithNumericId(const nlohmann::json& message)
{
    return IsString(message, "janus", "success") && Member(message, "data").is_object() &&
           Member(message.at("data"), "id").is_number();
}

const nlohmann::json& PluginData(const nlohmann::json& message)
{
    return Member(Member(message, "plugindata"), "data");
}
} // namespace

JanusJoinSequence::JanusJoinSequence(JanusVideoRoomClient& client) : client_(client) {}

// Clears the progress flags but keeps privateId_ and ownPublisherId_ until the next join answer
// replaces them. Until then AddOrUpdateParticipant still compares listed participants with the
// earlier own ID.
void JanusJoinSequence::Reset()
{
    roomConnectionReported_ = false;
    primaryStreamSetupStarted_ = false;
    joinSequenceComplete_ = false;
    primaryStreamPublished_ = false;
    primaryStreamConnected_ = false;
    participantCheckEnabled_ = false;
}

// Kind 0 names its room by string, kinds 2 and 3 by number. For other kinds the result is null,
// which callers take as the sign to leave "room" out of the request instead of sending a null.
nlohmann::json JanusJoinSequence::RoomMember() const
{
    if (client_.serverKind_ == 0)
        return client_.roomId_;
    if (client_.serverKind_ == 2 || client_.serverKind_ == 3)
        return client_.roomNumber_;
    return nullptr;
}

void JanusJoinSequence::StartSession()
{
    LOG(Logger::Debug, kCategory, "Creating Janus API session");
    if (!client_.Send(client_.ComposeMessage(json{{"janus", "create"}}), Client::CreateSession))
        client_.ReportConnectionFailure();
}

JanusVideoRoomClient::Message JanusJoinSequence::ComposeListParticipantsMessage()
{
    json body{{"request", "listparticipants"}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    return client_.ComposePluginMessage(client_.primaryHandleId_, std::move(body));
}

// Where the stream ID travels depends on the server kind: kind 0 gets it as the publisher's own
// ID, kinds 2 and 3 get it as metadata.stream_id. The pin is added for kinds 2 and 3 when one is
// set.
JanusVideoRoomClient::Message JanusJoinSequence::ComposeJoinAsPublisherMessage(uint64_t handleId,
                                                                                  const std::string& streamId,
                                                                                  const std::string& displayName)
{
    json body{{"request", "join"}, {"ptype", "publisher"}, {"display", displayName}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    if (client_.serverKind_ == 0)
        body["id"] = streamId;
    if (client_.serverKind_ == 2 || client_.serverKind_ == 3) {
        body["metadata"] = json{{"stream_id", streamId}};
        if (auto connection = client_.owner_.lock(); connection && !connection->GetGenericParameters().pin.empty())
            body["pin"] = connection->GetGenericParameters().pin;
    }
    Message message = client_.ComposePluginMessage(handleId, std::move(body));
    if (client_.serverKind_ == 0 && client_.connectionKind_ == 1)
        message.json["halvoren_params"] = json{{"id_override", streamId}, {"display_override", displayName}};
    return message;
}

// False tells the caller that the message was unusable. A failed send still returns true, since
// the answer itself was handled and the failure is reported on its own.
bool JanusJoinSequence::HandleCreateSessionResponse(const json& message)
{
    if (!IsSuccessWithNumericId(message))
        return UnexpectedContent("HandleCreateSessionResponse");
    LOG(Logger::Debug, kCategory, "Janus session created");
    client_.AdoptSession(U64(message.at("data").at("id")));
    LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for primary interaction");
    if (!client_.Send(client_.ComposePluginAttachMessage(client_.primaryStreamId_), Client::PrimaryPluginAttach))
        client_.ReportConnectionFailure();
    return true;
}

bool JanusJoinSequence::HandlePrimaryPluginAttachResponse(const json& message)
{
    if (!IsSuccessWithNumericId(message))
        return UnexpectedContent("HandlePrimaryPluginAttachResponse");
    // The same handle later carries the participant list, the join and our camera's publication.
    client_.primaryHandleId_ = U64(message.at("data").at("id"));
    LOG(Logger::Debug, kCategory, "Attached to plugin, primary handle %llu",
        static_cast<unsigned long long>(client_.primaryHandleId_));
    LOG(Logger::Debug, kCategory, "Checking whether room exists: %s", client_.roomId_.c_str());
    json body{{"request", "exists"}};
    if (const json room = RoomMember(); !room.is_null())
        body["room"] = room;
    if (!client_.Send(client_.ComposePluginMessage(client_.primaryHandleId_, std::move(body)), Client::RoomExistence))
        client_.ReportConnectionFailure();
    return true;
}

// An existing room is listed, or the join completes at once if we neither subscribe nor publish. A
// missing room ends the sequence for kind 2, with the owner told, and is created for the other
// kinds.
bool JanusJoinSequence::HandleRoomExistenceResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "success") || !Member(message, "plugindata").is_object() ||
        !Member(data, "exists").is_boolean())
        return UnexpectedContent("HandleRoomExistenceResponse");
    if (data.at("exists").get<bool>()) {
        LOG(Logger::Debug, kCategory, "Room exists");
        if (client_.subscriptionsEnabled_ || client_.publishPrimaryStream_) {
            LOG(Logger::Debug, kCategory, "Listing participants");
            client_.SendWithFailCallback(ComposeListParticipantsMessage(), Client::ParticipantList);
        } else {
            CompleteJoinSequence(false);
        }
    } else if (client_.serverKind_ == 2) {
        LOG(Logger::Error, kCategory, "Room does not exist");
        if (auto connection = client_.owner_.lock())
            connection->OnRoomDoesNotExist();
    } else {
        LOG(Logger::Debug, kCategory, "Room does not exist, creating");
        // require_pvtid makes Janus ask subscribers for the private ID of a publisher, which is
        // why HandlePrimaryJoinRoomResponse insists on private_id and the subscriptions send it
        // along.
        json body{{"request", "create"},
                  {"publishers", 10},
                  {"require_pvtid", true},
                  {"notify_joining", true},
                  {"audiocodec", "multiopus,opus,l16,l16-48"},
                  {"videocodec", "vp8,vp9,av1,h265,h264"},
                  {"fir_freq", 10}};
        if (const json room = RoomMember(); !room.is_null())
            body["room"] = room;
        client_.SendWithFailCallback(client_.ComposePluginMessage(client_.primaryHandleId_, std::move(body)),
                                     Client::CreateRoom);
    }
    return true;
}

bool JanusJoinSequence::HandleCreateRoomResponse(const json& message)
{
    // Participants who join a new room at the same moment all find it missing and all create it; Janus
    // answers all but the first that it exists now (427), which serves as well. Left unhandled, that
    // answer used to leave the join waiting for ever.
    const json& data = PluginData(message);
    // The plug-in's errors also arrive with "janus" set to "success", so the plug-in data has to
    // tell creation from refusal: 427 goes on like a creation, another code does not.
    const bool success = IsString(message, "janus", "success");
    const bool created = success && IsString(data, "videoroom", "created");
    const json& errorCode = Member(data, "error_code");
    const bool createdMeanwhile = success && errorCode.is_number_integer() && errorCode.get<int64_t>() == 427;
    if (!created && !createdMeanwhile)
        return UnexpectedContent("HandleCreateRoomResponse");
    LOG(Logger::Debug, kCategory, created ? "Room successfully created" : "Room was created by another participant meanwhile");
    if (client_.subscriptionsEnabled_ || client_.publishPrimaryStream_) {
        LOG(Logger::Debug, kCategory, "Listing participants");
        if (!client_.Send(ComposeListParticipantsMessage(), Client::ParticipantList))
            client_.ReportConnectionFailure();
    } else {
        CompleteJoinSequence(false);
    }
    return true;
}

// The connection kind picks the name: 0 and 2 derive it from the stream ID and the primary name, 1
// uses the primary name and falls back to one for the stream type when that is empty, others pass
// the primary name on even if empty.
std::string JanusJoinSequence::JoinDisplayName(const std::string& streamId, StreamType type)
{
    std::string name = client_.primaryStreamName_;
    if (client_.connectionKind_ == 0 || client_.connectionKind_ == 2)
        name = StreamUtils::GetOutgoingStreamDisplayName(StreamIdentifier(streamId, true), client_.primaryStreamName_);
    else if (client_.connectionKind_ == 1 && name.empty())
        name = StreamUtils::GetStreamKeyDisplayNameForStreamType(type);
    return name;
}

bool JanusJoinSequence::HandleParticipantListResponse(const json& message)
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
    if (Member(data, "attendees").is_array()) {
        // An attendee already seen as a publisher is skipped, or the later entry would overwrite
        // it as a non-publisher and no subscription would be made.
        for (const json& element : data.at("attendees")) {
            Participant participant(element, false);
            if (!publisherIds.count(participant.id))
                listed.push_back(std::move(participant));
        }
    }
    std::set<std::string> listedStreamIds;
    for (const auto& participant : listed)
        listedStreamIds.insert(participant.streamId);
    // Removal comes before adding. If participant 7 was known with stream A and is now listed with
    // stream B, A and the earlier appearance go first; the other way round, AddOrUpdateParticipant
    // would hand that earlier appearance to the new entry.
    client_.participants_->RemoveStreamsNotListedAgain(listedStreamIds);
    for (const auto& participant : listed)
        client_.participants_->AddOrUpdateParticipant(participant);
    const std::string displayName =
        JoinDisplayName(client_.primaryStreamId_, StreamIdentifier(client_.primaryStreamId_, true).type);
    LOG(Logger::Debug, kCategory, "Joining room as publisher for primary outgoing stream");
    if (!client_.Send(ComposeJoinAsPublisherMessage(client_.primaryHandleId_, client_.primaryStreamId_, displayName),
                      Client::PrimaryJoinRoom))
        client_.ReportConnectionFailure();
    return true;
}

bool JanusJoinSequence::HandlePrimaryJoinRoomResponse(const json& message)
{
    const json& data = PluginData(message);
    if (!IsString(message, "janus", "event") || !Has(data, "id") || data.at("id").is_null() ||
        !Member(data, "private_id").is_number())
        return UnexpectedContent("HandlePrimaryJoinRoomResponse");
    privateId_ = U64(data.at("private_id"));
    // The ID may arrive as a string or a number; as text, 1234 becomes "1234" and can be compared
    // with Participant::id.
    ownPublisherId_ = data.at("id").is_string() ? data.at("id").get<std::string>() : std::to_string(U64(data.at("id")));
    LOG(Logger::Debug, kCategory, "Joined room, primary private ID %llu", static_cast<unsigned long long>(privateId_));
    const bool empty = client_.participants_->Empty();
    // The subscriptions' requests go first; our camera's offer is made while they are answered.
    if (client_.subscriptionsEnabled_ && !empty) {
        client_.participants_->SubscribeToIncomingStreamsIfNeeded();
        StartPrimaryOutgoingStreamIfNeeded();
    } else {
        LOG(Logger::Debug, kCategory,
            client_.subscriptionsEnabled_ ? "No streams found to subscribe to" : "Skipping subscriptions as disabled");
        StartPrimaryOutgoingStreamIfNeeded();
        OnSubscriptionsSettled();
    }
    return true;
}

// Subscription passes report this again whenever they find nothing outstanding, also after the
// join. Repeats do no harm because both calls below check what has been done already.
void JanusJoinSequence::OnSubscriptionsSettled()
{
    participantCheckEnabled_ = true;
    StartPrimaryOutgoingStreamIfNeeded();
    CompleteJoinIfReady();
}

// Called after events that could be the last one missing, so it simply returns while something is
// open. An answered publish is not enough until the peer connection is up too.
void JanusJoinSequence::CompleteJoinIfReady()
{
    if (joinSequenceComplete_ || !primaryStreamSetupStarted_)
        return;
    if (client_.publishPrimaryStream_ && !(primaryStreamPublished_ && primaryStreamConnected_))
        return;
    if (client_.subscriptionsEnabled_ && !client_.participants_->SubscriptionsComplete())
        return;
    CompleteJoinSequence(true);
}

void JanusJoinSequence::StartPrimaryOutgoingStreamIfNeeded()
{
    auto connection = client_.owner_.lock();
    if (!connection || primaryStreamSetupStarted_)
        return;
    // Set before the work below, because CompleteJoinIfReady gives up while it is false. It also
    // turns the second call, from OnSubscriptionsSettled, into a no-op.
    primaryStreamSetupStarted_ = true;
    if (joinSequenceComplete_)
        return;
    if (auto record = client_.publishing_->GetOutgoingStreamInfo(client_.primaryStreamId_))
        record->handleId = client_.primaryHandleId_;
    if (client_.publishPrimaryStream_) {
        LOG(Logger::Debug, kCategory, "Starting primary outgoing stream");
        const BasicStreamSettings settings = connection->ApplyPrimaryOutgoingStreamSettings();
        client_.publishing_->AddPrimaryStream(client_.primaryStreamId_, settings, client_.primaryHandleId_);
        connection->PublishOutgoingStream(client_.primaryStreamId_);
        WatchPrimaryStreamSetup();
    } else {
        LOG(Logger::Debug, kCategory, "Skipping primary outgoing stream setup");
        connection->AddOutgoingStream(client_.primaryStreamId_);
        CompleteJoinIfReady();
    }
}

void JanusJoinSequence::WatchPrimaryStreamSetup()
{
    // The captured count ties the timer to this socket connection. If the camera was started on
    // connection 3 and the socket is at 4 when the 20 s are over, the timer belongs to an
    // abandoned join and must not end the new one.
    QTimer::singleShot(kPrimaryStreamSetupLimit, &client_, [this, connectionCount = client_.webSocketConnections_] {
        if (client_.webSocketConnections_ != connectionCount || joinSequenceComplete_ ||
            client_.webSocket_.state() != QAbstractSocket::ConnectedState)
            return;
        LOG(Logger::Error, kCategory, "The primary stream did not come up within %lld s: the room is not joined",
            static_cast<long long>(kPrimaryStreamSetupLimit.count()));
        client_.ReportConnectionFailure();
    });
}

void JanusJoinSequence::OnStreamConnectionChanged(const std::string& streamId, bool outgoing, bool connected)
{
    if (outgoing) {
        // Once the join is complete, the primary stream's connection is no concern of this
        // sequence. Before that, its failure is reported at once instead of waiting for the 20 s
        // limit.
        if (streamId != client_.primaryStreamId_ || joinSequenceComplete_)
            return;
        if (!connected) {
            LOG(Logger::Error, kCategory, "The primary stream's connection failed: the room is not joined");
            client_.ReportConnectionFailure();
            return;
        }
        primaryStreamConnected_ = true;
        CompleteJoinIfReady();
        return;
    }
    if (connected)
        return;
    client_.participants_->OnIncomingStreamConnectionFailed(streamId);
}

// The argument changes the log line and nothing else. Both flags are set before the owner is told,
// so that whatever it does in OnRoomConnectionComplete already finds the join finished.
void JanusJoinSequence::CompleteJoinSequence(bool joined)
{
    LOG(Logger::Debug, kCategory,
        joined ? "Room join sequence complete" : "Room join sequence complete (not subscribing or publishing)");
    joinSequenceComplete_ = true;
    roomConnectionReported_ = true;
    if (auto connection = client_.owner_.lock())
        connection->OnRoomConnectionComplete();
}


// May come before or after the peer connection is up; the later of the two lets the join complete.
void JanusJoinSequence::OnPrimaryStreamPublished()
{
    primaryStreamPublished_ = true;
    CompleteJoinIfReady();
}

} // namespace Halvoren
