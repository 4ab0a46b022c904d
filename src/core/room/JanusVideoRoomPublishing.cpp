// Published streams, plug-in events and moderation requests of the signalling client.
#include <QThread>

#include "log/Logger.h"
#include "room/JanusJson.h"
#include "room/JanusVideoRoomClient.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
} // namespace

// Begins the chain that ends in a published stream: the attach goes out here, its answer sends the
// join, and the join's answer has the connection publish. A live record under the same ID is
// detached first, while one marked failed is not and simply has its place in the map overwritten.
// The new record is filed only after the attach has gone out, so a failed send leaves none behind.
void JanusVideoRoomClient::StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings)
{
    if (auto existing = GetOutgoingStreamInfo(streamId); existing && !existing->failed)
        SendOutgoingStreamDetachMessage(streamId);
    LOG(Logger::Debug, kCategory, "Starting outgoing stream: %s", streamId.c_str());
    LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for outgoing stream: %s", streamId.c_str());
    const Message attach = ComposePluginAttachMessage(streamId);
    if (!Send(attach, OutgoingStreamPluginAttach)) {
        ReportConnectionFailure();
        return;
    }
    auto record = std::make_shared<OutgoingStream>();
    record->streamId = streamId;
    record->streamType = settings.type;
    record->frameRate = static_cast<float>(settings.video.frameRate);
    record->resolution = settings.video.resolution;
    record->colorCharacteristics = settings.video.colorCharacteristics;
    record->bitrate = settings.maxBitRate;
    // The answer brings this transaction back, and until the handle ID is known it is the only
    // link from an answer to the record.
    record->transaction = attach.transaction;
    std::lock_guard lock(outgoingStreamsMutex_);
    outgoingStreams_[streamId] = record;
    // Detaching does not take the ID out again, so WasOutgoingStream goes on answering true for a
    // stream that has ended.
    startedOutgoingStreamIds_.insert(streamId);
}

// Second step of publishing: finds the record by the attach's transaction, stores the plug-in
// handle that later requests for this stream are addressed to, and sends the join. The shape of
// the message is checked in full first, because the at() and get() calls below throw on a missing
// key or a wrong type.
bool JanusVideoRoomClient::HandleOutgoingStreamPluginAttachResponse(const json& message)
{
    if (!IsString(message, "janus", "success") || !Member(message, "transaction").is_string() ||
        !Member(message, "data").is_object() || !Member(message.at("data"), "id").is_number())
        return UnexpectedContent("HandleOutgoingStreamPluginAttachResponse");
    auto record = GetOutgoingStreamInfoForTransaction(message.at("transaction").get<std::string>());
    if (!record) {
        LOG(Logger::Error, kCategory, "Outgoing stream not found for transaction");
        return false;
    }
    record->handleId = U64(message.at("data").at("id"));
    LOG(Logger::Debug, kCategory, "Attached to plugin for outgoing stream: %s, handle ID %llu",
        record->streamId.c_str(), static_cast<unsigned long long>(record->handleId));
    const std::string displayName = JoinDisplayName(record->streamId, record->streamType);
    LOG(Logger::Debug, kCategory, "Joining room as publisher for outgoing stream: %s", record->streamId.c_str());
    const Message join = ComposeJoinAsPublisherMessage(record->handleId, record->streamId, displayName);
    // Replaces the attach's transaction before the join goes out, so that the join's answer finds
    // this record. From here on an answer with the old transaction matches nothing.
    record->transaction = join.transaction;
    // A failed send marks the record instead of erasing it. The next StartOutgoingStream for this
    // ID then starts over without sending a detach. The result stays true, since the attach answer
    // itself was understood.
    if (!SendWithFailCallback(join, OutgoingStreamJoinRoom))
        record->failed = true;
    return true;
}

// Third step: stores the private ID and asks the connection to publish. The record keeps the
// join's transaction until SendOutgoingStreamPublishMessage puts the publish's in its place.
bool JanusVideoRoomClient::HandleOutgoingStreamJoinRoomResponse(const json& message)
{
    const json& data = Member(Member(message, "plugindata"), "data");
    if (!IsString(message, "janus", "event") || !Member(message, "transaction").is_string() ||
        !IsString(data, "videoroom", "joined") || !Has(data, "id") || !Member(data, "private_id").is_number())
        return UnexpectedContent("HandleOutgoingStreamJoinRoomResponse");
    auto record = GetOutgoingStreamInfoForTransaction(message.at("transaction").get<std::string>());
    if (!record) {
        LOG(Logger::Error, kCategory, "Outgoing stream not found for transaction");
        return false;
    }
    record->privateId = U64(data.at("private_id"));
    LOG(Logger::Debug, kCategory, "Joined room for outgoing stream: %s, private ID %llu", record->streamId.c_str(),
        static_cast<unsigned long long>(record->privateId));
    // The connection is held weakly and may be gone by the time the answer arrives. In that case
    // the failure is only logged, and the record is not marked failed as it is when the connection
    // refuses to publish.
    if (auto connection = owner_.lock()) {
        LOG(Logger::Debug, kCategory, "Publishing outgoing stream: %s", record->streamId.c_str());
        if (!connection->PublishOutgoingStream(record->streamId))
            record->failed = true;
    } else {
        LOG(Logger::Error, kCategory, "Failed to publish outgoing stream");
    }
    return true;
}

// Sends the local SDP as an offer, together with the bitrate held in the record. It needs the
// handle ID from the attach answer, so it belongs after the attach and join steps.
void JanusVideoRoomClient::SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending publish message for outgoing stream ID: %s", streamId.c_str());
    Message message = ComposePluginMessage(record->handleId, json{{"request", "publish"}, {"bitrate", record->bitrate}});
    // The jsep object sits at the top level of the Janus message, beside the plug-in's body and
    // not inside it, because the Janus core handles the negotiation itself.
    message.json["jsep"] = json{{"type", "offer"}, {"sdp", sdp}};
    // Set before sending, so that the answer can be matched however soon it comes.
    record->transaction = message.transaction;
    if (!Send(message, OutgoingStreamPublish)) {
        ReportConnectionFailure();
        record->failed = true;
    }
}

// Last step: the server's SDP answer makes the stream connected and is passed on to the
// connection. The same answer can also finish the join of the room, by one way for the primary
// stream and by another for the rest.
bool JanusVideoRoomClient::HandleOutgoingStreamPublishResponse(const json& message)
{
    const json& jsep = Member(message, "jsep");
    if (!IsString(message, "janus", "event") || !Member(message, "transaction").is_string() ||
        !Member(jsep, "sdp").is_string() || !IsString(jsep, "type", "answer"))
        return UnexpectedContent("HandleOutgoingStreamPublishResponse");
    auto record = GetOutgoingStreamInfoForTransaction(message.at("transaction").get<std::string>());
    if (!record) {
        LOG(Logger::Error, kCategory, "Outgoing stream not found for transaction");
        return false;
    }
    LOG(Logger::Debug, kCategory, "Outgoing stream published: %s", record->streamId.c_str());
    // From here IsOutgoingStreamConnected answers true for the stream. The flag is set before the
    // metadata and the SDP answer are passed on.
    record->connected = true;
    SendStreamMetadataStartMessage(record);
    if (auto connection = owner_.lock())
        connection->OutgoingStreamSDPAnswerReceived(record->streamId, jsep.at("sdp").get<std::string>());
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP answer");
    // The room is joined once our camera's connection is up, not when the server has only answered.
    if (record->streamId == primaryStreamId_) {
        primaryStreamPublished_ = true;
        CompleteJoinIfReady();
    } else if (!roomConnectionReported_ || !joinSequenceComplete_) {
        // A stream other than the primary one completes the sequence only while one of the two
        // flags is still unset. With both set, publishing a further stream leaves the join state
        // alone.
        CompleteJoinSequence(true);
    }
    return true;
}

// Renegotiates a published stream with a new offer. Unlike the publish, it does not store its
// transaction in the record, so the answer is matched by the sending handle instead.
void JanusVideoRoomClient::SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending SDP configure message for outgoing stream ID: %s", streamId.c_str());
    Message message = ComposePluginMessage(record->handleId, json{{"request", "configure"}});
    message.json["jsep"] = json{{"type", "offer"}, {"sdp", sdp}};
    if (!Send(message, OutgoingStreamConfigurationUpdate))
        ReportConnectionFailure();
}

// Takes the answer to a renegotiation. The stream is found by the handle in "sender", since
// SendOutgoingStreamConfigureSDPMessage leaves no transaction to look for. That lookup knows the
// primary handle as well as the filed records.
bool JanusVideoRoomClient::HandleOutgoingStreamConfigurationUpdateResponse(const json& message)
{
    const json& jsep = Member(message, "jsep");
    if (!IsString(message, "janus", "event") || !Member(jsep, "sdp").is_string() ||
        !IsString(jsep, "type", "answer") || !Member(message, "sender").is_number())
        return UnexpectedContent("HandleOutgoingStreamConfigurationUpdateResponse");
    const uint64_t handle = U64(message.at("sender"));
    const std::string streamId = GetOutgoingStreamIDForHandleID(handle);
    // An empty ID is the lookup's answer for a handle that belongs to no outgoing stream, for
    // example one detached while the answer was on its way.
    if (streamId.empty()) {
        LOG(Logger::Warning, kCategory, "No stream ID found for handle ID: %llu", static_cast<unsigned long long>(handle));
        return false;
    }
    LOG(Logger::Debug, kCategory, "Outgoing stream configured: %s", streamId.c_str());
    if (auto connection = owner_.lock())
        connection->SDPRenegotiationAnswerReceived(streamId, jsep.at("sdp").get<std::string>());
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP answer");
    return true;
}

void JanusVideoRoomClient::SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate)
{
    // The cap is asked for on a capture's frame thread; the socket and the transactions are this
    // object's thread's alone. Queued, the caps keep their order and are dropped with the client.
    if (QThread::currentThread() != thread()) {
        // The lambda calls this same method again on the object's own thread, where the test above
        // no longer holds. The ID is captured by value because the caller's string may be gone by
        // then.
        QMetaObject::invokeMethod(
            this, [this, streamId, bitrate] { SendOutgoingStreamConfigureBitrateMessage(streamId, bitrate); },
            Qt::QueuedConnection);
        return;
    }
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending bitrate configure message for outgoing stream ID: %s", streamId.c_str());
    // The record takes the new cap only once the request has gone out. A later publish message
    // reads its bitrate from there, so the record has to hold the last cap that was really sent.
    if (Send(ComposePluginMessage(record->handleId, json{{"request", "configure"}, {"bitrate", bitrate}}), NoHandler))
        record->bitrate = bitrate;
    else
        ReportConnectionFailure();
}

void JanusVideoRoomClient::SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                                              const StreamComponentConfiguration& configuration)
{
    // Zero means no handle. The primary stream is answered from primaryHandleId_, so it needs no
    // record in the map to get past this check.
    const uint64_t handle = GetHandleIDForOutgoingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for outgoing stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending configure message for outgoing stream ID: %s", streamId.c_str());
    const Message message =
        ComposeStreamConfigureMessage(handle, GetComponentsForOutgoingStreamID(streamId), configuration, false);
    if (!Send(message, StreamConfigure))
        ReportConnectionFailure();
}

// Gives up the plug-in handle and forgets the stream. The record goes even when the detach could
// not be sent, so a lost connection does not leave a dead entry that would pass for a live stream.
// Code that still holds the shared record can finish with it.
void JanusVideoRoomClient::SendOutgoingStreamDetachMessage(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Detaching from plugin for outgoing stream ID: %s", streamId.c_str());
    if (!Send(ComposeMessage(json{{"janus", "detach"}, {"session_id", sessionId_}, {"handle_id", record->handleId}}),
              NoHandler))
        ReportConnectionFailure();
    SendStreamMetadataEndMessage(streamId);
    // Taken only for the erase. The lookup at the top takes and releases the same mutex, and the
    // messages are sent without it.
    std::lock_guard lock(outgoingStreamsMutex_);
    outgoingStreams_.erase(streamId);
}

// Hands out shared ownership, so the record outlives an erase that happens while a caller uses it.
// The mutex covers the map and the search, not the fields a caller reads or writes afterwards.
std::shared_ptr<JanusVideoRoomClient::OutgoingStream> JanusVideoRoomClient::GetOutgoingStreamInfo(
    const std::string& streamId)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    const auto it = outgoingStreams_.find(streamId);
    return it == outgoingStreams_.end() ? nullptr : it->second;
}

// A record holds just the transaction of its latest tracked request. Once the join has been sent,
// for instance, a late message with the attach's transaction gives null, and the handlers then log
// an error and return false.
std::shared_ptr<JanusVideoRoomClient::OutgoingStream>
JanusVideoRoomClient::GetOutgoingStreamInfoForTransaction(const std::string& transaction)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    for (const auto& [id, record] : outgoingStreams_)
        if (record->transaction == transaction)
            return record;
    return nullptr;
}

// The primary stream has a handle of its own outside the map and is tested first. For other
// streams the answer is the record's handle, or 0 without a record.
uint64_t JanusVideoRoomClient::GetHandleIDForOutgoingStreamID(const std::string& streamId)
{
    if (streamId == primaryStreamId_)
        return primaryHandleId_;
    auto record = GetOutgoingStreamInfo(streamId);
    return record ? record->handleId : 0;
}

// The reverse of GetHandleIDForOutgoingStreamID, again with the primary stream first. An unknown
// handle gives an empty string.
std::string JanusVideoRoomClient::GetOutgoingStreamIDForHandleID(uint64_t handleId)
{
    if (handleId == primaryHandleId_)
        return primaryStreamId_;
    std::lock_guard lock(outgoingStreamsMutex_);
    for (const auto& [id, record] : outgoingStreams_)
        if (record->handleId == handleId)
            return record->streamId;
    return {};
}

std::vector<JanusVideoRoomClient::StreamComponent>
JanusVideoRoomClient::GetComponentsForOutgoingStreamID(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    return record ? record->components : std::vector<StreamComponent>();
}

// Tells whether an ID names a stream this client sends. The ID has to end with the user's ID: with
// userId_ "u7", "cam-u7" goes on to the next tests and "u7-cam" does not. The length test comes
// first because the unsigned subtraction would wrap for an ID shorter than the user's.
bool JanusVideoRoomClient::IsOutgoingStream(const std::string& streamId)
{
    if (streamId.size() < userId_.size() || streamId.compare(streamId.size() - userId_.size(), userId_.size(), userId_) != 0)
        return false;
    // The emptiness test keeps an empty ID from matching a primary stream ID that is itself still
    // empty.
    if (!streamId.empty() && streamId == primaryStreamId_)
        return true;
    // For the listed types only the primary stream counts as outgoing, and that has been answered
    // above. Other types count if they were ever started here, even if they have ended since.
    switch (StreamIdentifier(streamId, true).type) {
    case StreamType::Participant:
    case StreamType::Content:
    case StreamType::AppleTV:
    case StreamType::DAM:
    case StreamType::Dummy:
    case StreamType::KLT:
    case StreamType::RecordingAgent:
    case StreamType::RemoteApp:
        return false;
    default:
        return WasOutgoingStream(streamId);
    }
}

bool JanusVideoRoomClient::WasOutgoingStream(const std::string& streamId)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    return startedOutgoingStreamIds_.count(streamId) != 0;
}

bool JanusVideoRoomClient::IsOutgoingStreamConnected(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    return record && record->connected;
}

// Plug-in events and errors.

bool JanusVideoRoomClient::HandlePluginEvent(const json& message)
{
    if (!IsString(message, "janus", "event") || !Has(Member(message, "plugindata"), "data"))
        return false;
    const json data = message.at("plugindata").at("data");
    // The form with an "event" field counts only without a transaction, while a "joining" key
    // counts either way.
    if (Has(data, "joining") || (!Has(message, "transaction") && IsString(data, "event", "joining"))) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: new participant joining");
        return true;
    }
    if (!data.is_object())
        return false;
    if (data.contains("leaving")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: publisher left room");
        HandlePublisherLeftRoom(data);
        return true;
    }
    if (data.contains("unpublished")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: publisher stopped publishing");
        HandlePublisherStoppedPublishing(data);
        return true;
    }
    if ((IsString(data, "event", "recording_started") || IsString(data, "event", "recording_stopped")) &&
        data.contains("recording_id")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: recording started/stopped");
        HandleRecordingEvent(data);
        return true;
    }
    // Does not return, unlike the cases around it. The same message may also carry an event tested
    // below, and a join answer that lists publishers updates the participants here and still ends
    // in false, so the caller can treat it as an answer.
    if (data.contains("publishers") || data.contains("attendees")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: participants updated");
        UpdateParticipants(data);
    }
    if (Member(data, "event").is_string()) {
        const std::string event = data.at("event").get<std::string>();
        if (event == "kick") {
            LOG(Logger::Debug, kCategory, "Janus plugin event: kick");
            HandleKickEvent(data);
            return true;
        }
        if (event == "mute") {
            LOG(Logger::Debug, kCategory, "Janus plugin event: mute");
            HandleMuteEvent(data);
            return true;
        }
        if (event == "room_reallocated") {
            LOG(Logger::Debug, kCategory, "Janus plugin event: room reallocated");
            HandleRoomReallocatedEvent(data);
            return true;
        }
    }
    return false;
}

// Sorts plug-in errors by code. Messages without a numeric error_code are passed over, and codes
// without a case of their own are only logged.
void JanusVideoRoomClient::HandlePluginError(const json& message)
{
    const json& data = Member(Member(message, "plugindata"), "data");
    if (!Member(data, "error_code").is_number())
        return;
    const int code = static_cast<int>(I64(data.at("error_code")));
    const std::string text = String(data, "error");
    if (code == 423) {
        LOG(Logger::Warning, kCategory, "Ignoring plugin error (invalid request)");
    } else if (code == 426) {
        LOG(Logger::Error, kCategory, "Failed to join room: %d %s", code, text.c_str());
        // Only this kind of server has the missing room reported to the connection. For the others
        // the failed join ends with the log line above.
        if (serverKind_ == 2) {
            LOG(Logger::Error, kCategory, "Room does not exist");
            if (auto connection = owner_.lock())
                connection->OnRoomDoesNotExist();
        }
    } else if (code == 428) {
        std::string participantId;
        if (Member(message, "sender").is_number())
            participantId = GetRemoteParticipantIDForHandleID(U64(message.at("sender")));
        // No participant belongs to the handle, or the message names no sender, so there is no
        // single feed to wait for and the subscriptions are gone through as a whole.
        if (participantId.empty()) {
            SubscribeToIncomingStreamsIfNeeded();
            return;
        }
        LOG(Logger::Warning, kCategory, "Failed to subscribe to publisher: %s (%s)", participantId.c_str(),
            text.c_str());
        // The sender is known to be a number here, because the participant ID could only have been
        // filled from it.
        WaitForFeed(participantId, U64(message.at("sender")));
    } else {
        LOG(Logger::Error, kCategory, "Received plugin error: code=%d %s", code, text.c_str());
    }
}

void JanusVideoRoomClient::HandleRecordingEvent(const json& data)
{
    if (!Has(data, "recording_id"))
        return;
    if (!data.at("recording_id").is_string()) {
        LOG(Logger::Warning, kCategory, "Ignoring malformed recording event");
        return;
    }
    // Kept for StopRecording, which has to name the recording it ends. It is stored before the
    // start time is looked at and whether or not a connection is left to tell.
    recordingId_ = data.at("recording_id").get<std::string>();
    auto connection = owner_.lock();
    // A start event without a start time matches neither branch: its ID is kept, but no change of
    // state is reported.
    if (IsString(data, "event", "recording_started") && data.contains("recordingStartTime")) {
        if (!data.at("recordingStartTime").is_number()) {
            LOG(Logger::Warning, kCategory, "Ignoring malformed recording event");
            return;
        }
        if (connection)
            connection->RecordingStateChanged(true, I64(data.at("recordingStartTime")));
    } else if (IsString(data, "event", "recording_stopped")) {
        if (connection)
            connection->RecordingStateChanged(false, 0);
    }
}

// Acts only when the event names this client's primary stream. A kick of another participant is
// used up by HandlePluginEvent without any effect here.
void JanusVideoRoomClient::HandleKickEvent(const json& data)
{
    if (IsString(data, "participant", primaryStreamId_.c_str()))
        if (auto connection = owner_.lock())
            connection->OnKickedFromRoom();
}

void JanusVideoRoomClient::HandleMuteEvent(const json& data)
{
    if (IsString(data, "participant", primaryStreamId_.c_str()))
        if (auto connection = owner_.lock())
            connection->OnMuted();
}

// The session with the old room is destroyed before the connection is told, so anything the
// connection starts in response comes after that.
void JanusVideoRoomClient::HandleRoomReallocatedEvent(const json&)
{
    DestroySession(sessionId_);
    if (auto connection = owner_.lock())
        connection->OnRoomReallocated();
}

// Common path of the requests below: adds the room and sends the body over the primary handle. It
// does nothing unless serverKind_ is 0. No answer handler is registered, so the outcome of a
// recording request shows up as an event in HandleRecordingEvent.
void JanusVideoRoomClient::SendModerationRequest(json body)
{
    if (serverKind_ != 0)
        return;
    body["room"] = roomId_;
    if (!Send(ComposePluginMessage(primaryHandleId_, std::move(body)), NoHandler))
        ReportConnectionFailure();
}

void JanusVideoRoomClient::StartRecording()
{
    SendModerationRequest(json{{"request", "recording_start"}});
}

// Names the recording by the ID last reported in a recording event, so it depends on such an event
// having arrived.
void JanusVideoRoomClient::StopRecording()
{
    SendModerationRequest(json{{"request", "recording_stop"}, {"recording_id", recordingId_}});
}

void JanusVideoRoomClient::KickFromRoom(const std::string& participant)
{
    SendModerationRequest(json{{"request", "kick"}, {"participant", participant}});
}

void JanusVideoRoomClient::MuteParticipant(const std::string& participant)
{
    SendModerationRequest(json{{"request", "mute"}, {"participant", participant}});
}

// The same request as MuteParticipant; leaving out the participant is what makes it apply to the
// whole room.
void JanusVideoRoomClient::MuteAll()
{
    SendModerationRequest(json{{"request", "mute"}});
}

} // namespace Halvoren
