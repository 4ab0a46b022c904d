#include "room/JanusRoomEvents.h"

#include "log/Logger.h"
#include "room/JanusJson.h"
#include "room/JanusParticipants.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
} // namespace

JanusRoomEvents::JanusRoomEvents(JanusVideoRoomClient& client) : client_(client) {}

bool JanusRoomEvents::HandlePluginEvent(const json& message)
{
    if (!IsString(message, "janus", "event") || !Has(Member(message, "plugindata"), "data"))
        return false;
    const json data = message.at("plugindata").at("data");
    if (Has(data, "joining") || (!Has(message, "transaction") && IsString(data, "event", "joining"))) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: new participant joining");
        return true;
    }
    if (!data.is_object())
        return false;
    if (data.contains("leaving")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: publisher left room");
        client_.participants_->HandlePublisherLeftRoom(data);
        return true;
    }
    if (data.contains("unpublished")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: publisher stopped publishing");
        client_.participants_->HandlePublisherStoppedPublishing(data);
        return true;
    }
    if ((IsString(data, "event", "recording_started") || IsString(data, "event", "recording_stopped")) &&
        data.contains("recording_id")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: recording started/stopped");
        HandleRecordingEvent(data);
        return true;
    }
    if (data.contains("publishers") || data.contains("attendees")) {
        LOG(Logger::Debug, kCategory, "Janus plugin event: participants updated");
        client_.participants_->UpdateParticipants(data);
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

void JanusRoomEvents::HandlePluginError(const json& message)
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
        if (client_.serverKind_ == 2) {
            LOG(Logger::Error, kCategory, "Room does not exist");
            if (auto connection = client_.owner_.lock())
                connection->OnRoomDoesNotExist();
        }
    } else if (code == 428) {
        std::string participantId;
        if (Member(message, "sender").is_number())
            participantId = client_.participants_->GetRemoteParticipantIDForHandleID(U64(message.at("sender")));
        if (participantId.empty()) {
            client_.participants_->SubscribeToIncomingStreamsIfNeeded();
            return;
        }
        LOG(Logger::Warning, kCategory, "Failed to subscribe to publisher: %s (%s)", participantId.c_str(),
            text.c_str());
        client_.participants_->WaitForFeed(participantId, U64(message.at("sender")));
    } else {
        LOG(Logger::Error, kCategory, "Received plugin error: code=%d %s", code, text.c_str());
    }
}

void JanusRoomEvents::HandleRecordingEvent(const json& data)
{
    if (!Has(data, "recording_id"))
        return;
    if (!data.at("recording_id").is_string()) {
        LOG(Logger::Warning, kCategory, "Ignoring malformed recording event");
        return;
    }
    recordingId_ = data.at("recording_id").get<std::string>();
    auto connection = client_.owner_.lock();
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

void JanusRoomEvents::HandleKickEvent(const json& data)
{
    if (IsString(data, "participant", client_.primaryStreamId_.c_str()))
        if (auto connection = client_.owner_.lock())
            connection->OnKickedFromRoom();
}

void JanusRoomEvents::HandleMuteEvent(const json& data)
{
    if (IsString(data, "participant", client_.primaryStreamId_.c_str()))
        if (auto connection = client_.owner_.lock())
            connection->OnMuted();
}

void JanusRoomEvents::HandleRoomReallocatedEvent(const json&)
{
    client_.DestroySession(client_.sessionId_);
    if (auto connection = client_.owner_.lock())
        connection->OnRoomReallocated();
}

void JanusRoomEvents::SendModerationRequest(json body)
{
    if (client_.serverKind_ != 0)
        return;
    body["room"] = client_.roomId_;
    if (!client_.Send(client_.ComposePluginMessage(client_.primaryHandleId_, std::move(body)), Client::NoHandler))
        client_.ReportConnectionFailure();
}

void JanusRoomEvents::StartRecording()
{
    SendModerationRequest(json{{"request", "recording_start"}});
}

void JanusRoomEvents::StopRecording()
{
    SendModerationRequest(json{{"request", "recording_stop"}, {"recording_id", recordingId_}});
}

void JanusRoomEvents::KickFromRoom(const std::string& participant)
{
    SendModerationRequest(json{{"request", "kick"}, {"participant", participant}});
}

void JanusRoomEvents::MuteParticipant(const std::string& participant)
{
    SendModerationRequest(json{{"request", "mute"}, {"participant", participant}});
}

void JanusRoomEvents::MuteAll()
{
    SendModerationRequest(json{{"request", "mute"}});
}

} // namespace Halvoren
