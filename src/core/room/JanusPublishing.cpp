#include "room/JanusPublishing.h"

#include <cstdio>

#include <QThread>

#include "log/Logger.h"
#include "room/JanusJoinSequence.h"
#include "room/JanusJson.h"
#include "room/RoomEnvironment.h"
#include "capture/StreamUtils.h"
#include "room/VideoRoomConnection.h"

namespace Halvoren {

using namespace JanusJson;

namespace {
const char* kCategory = "Signaling";
} // namespace

JanusPublishing::JanusPublishing(JanusVideoRoomClient& client) : client_(client) {}

void JanusPublishing::StartOutgoingStream(const std::string& streamId, const BasicStreamSettings& settings)
{
    if (auto existing = GetOutgoingStreamInfo(streamId); existing && !existing->failed)
        SendOutgoingStreamDetachMessage(streamId);
    LOG(Logger::Debug, kCategory, "Starting outgoing stream: %s", streamId.c_str());
    LOG(Logger::Debug, kCategory, "Attaching to Janus plugin for outgoing stream: %s", streamId.c_str());
    const Message attach = client_.ComposePluginAttachMessage(streamId);
    if (!client_.Send(attach, Client::OutgoingStreamPluginAttach)) {
        client_.ReportConnectionFailure();
        return;
    }
    auto record = std::make_shared<OutgoingStream>();
    record->streamId = streamId;
    record->streamType = settings.type;
    record->frameRate = static_cast<float>(settings.video.frameRate);
    record->resolution = settings.video.resolution;
    record->colorCharacteristics = settings.video.colorCharacteristics;
    record->bitrate = settings.maxBitRate;
    record->transaction = attach.transaction;
    std::lock_guard lock(outgoingStreamsMutex_);
    outgoingStreams_[streamId] = record;
    startedOutgoingStreamIds_.insert(streamId);
}

bool JanusPublishing::HandleOutgoingStreamPluginAttachResponse(const json& message)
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
    const std::string displayName = client_.join_->JoinDisplayName(record->streamId, record->streamType);
    LOG(Logger::Debug, kCategory, "Joining room as publisher for outgoing stream: %s", record->streamId.c_str());
    const Message join = client_.join_->ComposeJoinAsPublisherMessage(record->handleId, record->streamId, displayName);
    record->transaction = join.transaction;
    if (!client_.SendWithFailCallback(join, Client::OutgoingStreamJoinRoom))
        record->failed = true;
    return true;
}

bool JanusPublishing::HandleOutgoingStreamJoinRoomResponse(const json& message)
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
    if (auto connection = client_.owner_.lock()) {
        LOG(Logger::Debug, kCategory, "Publishing outgoing stream: %s", record->streamId.c_str());
        if (!connection->PublishOutgoingStream(record->streamId))
            record->failed = true;
    } else {
        LOG(Logger::Error, kCategory, "Failed to publish outgoing stream");
    }
    return true;
}

void JanusPublishing::SendOutgoingStreamPublishMessage(const std::string& streamId, const std::string& sdp)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending publish message for outgoing stream ID: %s", streamId.c_str());
    Message message = client_.ComposePluginMessage(record->handleId, json{{"request", "publish"}, {"bitrate", record->bitrate}});
    message.json["jsep"] = json{{"type", "offer"}, {"sdp", sdp}};
    record->transaction = message.transaction;
    if (!client_.Send(message, Client::OutgoingStreamPublish)) {
        client_.ReportConnectionFailure();
        record->failed = true;
    }
}

bool JanusPublishing::HandleOutgoingStreamPublishResponse(const json& message)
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
    record->connected = true;
    SendStreamMetadataStartMessage(record);
    if (auto connection = client_.owner_.lock())
        connection->OutgoingStreamSDPAnswerReceived(record->streamId, jsep.at("sdp").get<std::string>());
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP answer");
    // The room is joined once our camera's connection is up, not when the server has only answered.
    if (record->streamId == client_.primaryStreamId_) {
        client_.join_->OnPrimaryStreamPublished();
    } else if (!client_.join_->RoomConnectionReported() || !client_.join_->JoinSequenceComplete()) {
        client_.join_->CompleteJoinSequence(true);
    }
    return true;
}

void JanusPublishing::SendOutgoingStreamConfigureSDPMessage(const std::string& streamId, const std::string& sdp)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending SDP configure message for outgoing stream ID: %s", streamId.c_str());
    Message message = client_.ComposePluginMessage(record->handleId, json{{"request", "configure"}});
    message.json["jsep"] = json{{"type", "offer"}, {"sdp", sdp}};
    if (!client_.Send(message, Client::OutgoingStreamConfigurationUpdate))
        client_.ReportConnectionFailure();
}

bool JanusPublishing::HandleOutgoingStreamConfigurationUpdateResponse(const json& message)
{
    const json& jsep = Member(message, "jsep");
    if (!IsString(message, "janus", "event") || !Member(jsep, "sdp").is_string() ||
        !IsString(jsep, "type", "answer") || !Member(message, "sender").is_number())
        return UnexpectedContent("HandleOutgoingStreamConfigurationUpdateResponse");
    const uint64_t handle = U64(message.at("sender"));
    const std::string streamId = GetOutgoingStreamIDForHandleID(handle);
    if (streamId.empty()) {
        LOG(Logger::Warning, kCategory, "No stream ID found for handle ID: %llu", static_cast<unsigned long long>(handle));
        return false;
    }
    LOG(Logger::Debug, kCategory, "Outgoing stream configured: %s", streamId.c_str());
    if (auto connection = client_.owner_.lock())
        connection->SDPRenegotiationAnswerReceived(streamId, jsep.at("sdp").get<std::string>());
    else
        LOG(Logger::Error, kCategory, "Failed to handle SDP answer");
    return true;
}

void JanusPublishing::SendOutgoingStreamConfigureBitrateMessage(const std::string& streamId, int32_t bitrate)
{
    // The cap is asked for on a capture's frame thread; the socket and the transactions are this
    // object's thread's alone. Queued, the caps keep their order and are dropped with the client.
    if (QThread::currentThread() != client_.thread()) {
        QMetaObject::invokeMethod(
            &client_, [this, streamId, bitrate] { SendOutgoingStreamConfigureBitrateMessage(streamId, bitrate); },
            Qt::QueuedConnection);
        return;
    }
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending bitrate configure message for outgoing stream ID: %s", streamId.c_str());
    if (client_.Send(client_.ComposePluginMessage(record->handleId, json{{"request", "configure"}, {"bitrate", bitrate}}),
                     Client::NoHandler))
        record->bitrate = bitrate;
    else
        client_.ReportConnectionFailure();
}

void JanusPublishing::SendOutgoingStreamConfigureMessage(const std::string& streamId,
                                                              const StreamComponentConfiguration& configuration)
{
    const uint64_t handle = GetHandleIDForOutgoingStreamID(streamId);
    if (handle == 0) {
        LOG(Logger::Warning, kCategory, "No handle ID found for outgoing stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Sending configure message for outgoing stream ID: %s", streamId.c_str());
    const Message message =
        client_.ComposeStreamConfigureMessage(handle, GetComponentsForOutgoingStreamID(streamId), configuration, false);
    if (!client_.Send(message, Client::StreamConfigure))
        client_.ReportConnectionFailure();
}

void JanusPublishing::SendOutgoingStreamDetachMessage(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    if (!record) {
        LOG(Logger::Warning, kCategory, "No outgoing stream found for stream ID: %s", streamId.c_str());
        return;
    }
    LOG(Logger::Debug, kCategory, "Detaching from plugin for outgoing stream ID: %s", streamId.c_str());
    if (!client_.Send(client_.ComposeMessage(json{{"janus", "detach"}, {"session_id", client_.sessionId_}, {"handle_id", record->handleId}}),
              Client::NoHandler))
        client_.ReportConnectionFailure();
    SendStreamMetadataEndMessage(streamId);
    std::lock_guard lock(outgoingStreamsMutex_);
    outgoingStreams_.erase(streamId);
}

std::shared_ptr<JanusVideoRoomClient::OutgoingStream> JanusPublishing::GetOutgoingStreamInfo(
    const std::string& streamId)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    const auto it = outgoingStreams_.find(streamId);
    return it == outgoingStreams_.end() ? nullptr : it->second;
}

std::shared_ptr<JanusVideoRoomClient::OutgoingStream>
JanusPublishing::GetOutgoingStreamInfoForTransaction(const std::string& transaction)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    for (const auto& [id, record] : outgoingStreams_)
        if (record->transaction == transaction)
            return record;
    return nullptr;
}

uint64_t JanusPublishing::GetHandleIDForOutgoingStreamID(const std::string& streamId)
{
    if (streamId == client_.primaryStreamId_)
        return client_.primaryHandleId_;
    auto record = GetOutgoingStreamInfo(streamId);
    return record ? record->handleId : 0;
}

std::string JanusPublishing::GetOutgoingStreamIDForHandleID(uint64_t handleId)
{
    if (handleId == client_.primaryHandleId_)
        return client_.primaryStreamId_;
    std::lock_guard lock(outgoingStreamsMutex_);
    for (const auto& [id, record] : outgoingStreams_)
        if (record->handleId == handleId)
            return record->streamId;
    return {};
}

std::vector<JanusVideoRoomClient::StreamComponent>
JanusPublishing::GetComponentsForOutgoingStreamID(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    return record ? record->components : std::vector<StreamComponent>();
}

bool JanusPublishing::IsOutgoingStream(const std::string& streamId)
{
    const std::string& userId = client_.userId_;
    if (streamId.size() < userId.size() || streamId.compare(streamId.size() - userId.size(), userId.size(), userId) != 0)
        return false;
    if (!streamId.empty() && streamId == client_.primaryStreamId_)
        return true;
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

bool JanusPublishing::WasOutgoingStream(const std::string& streamId)
{
    std::lock_guard lock(outgoingStreamsMutex_);
    return startedOutgoingStreamIds_.count(streamId) != 0;
}

bool JanusPublishing::IsOutgoingStreamConnected(const std::string& streamId)
{
    auto record = GetOutgoingStreamInfo(streamId);
    return record && record->connected;
}

void JanusPublishing::SendStreamMetadataStartMessage(const std::shared_ptr<OutgoingStream>& stream)
{
    if (client_.serverKind_ != 0 || !stream)
        return;
    std::string typeText = StreamUtils::GetStreamTypeName(stream->streamType);
    if (client_.connectionKind_ == 1) {
        if (auto connection = client_.owner_.lock()) {
            const StreamKeyConnectionParameters parameters = connection->GetStreamKeyParameters();
            if (!parameters.typeSuffixTrigger.empty())
                typeText += ": " + (parameters.typeSuffix.empty() ? std::string("Unknown") : parameters.typeSuffix);
        }
    }
    char frameRate[64];
    std::snprintf(frameRate, sizeof frameRate, "%f", static_cast<double>(stream->frameRate));
    json body{{"request", "start_native_desktop_stream"},
              {"streamId", stream->streamId},
              {"streamType", typeText},
              {"resolution", StreamUtils::VideoResolutionToString(stream->resolution)},
              {"framerate", frameRate},
              {"colorSpace", stream->colorCharacteristics.ToJSONString()},
              {"userId", client_.userId_},
              {"roomId", client_.roomId_},
              {"platform", RoomEnvironment::AppPlatformAndVersion()},
              {"os", RoomEnvironment::OperatingSystemAndVersion()}};
    client_.Send(client_.ComposePluginMessage(client_.primaryHandleId_, std::move(body)), Client::NoHandler);
}

void JanusPublishing::SendStreamMetadataEndMessage(const std::string& streamId)
{
    if (client_.serverKind_ != 0)
        return;
    client_.Send(client_.ComposePluginMessage(client_.primaryHandleId_, json{{"request", "end_native_desktop_stream"}, {"streamId", streamId}}),
         Client::NoHandler);
}


void JanusPublishing::AddPrimaryStream(const std::string& streamId, const BasicStreamSettings& settings,
                                       uint64_t handleId)
{
    auto record = std::make_shared<OutgoingStream>();
    record->streamId = streamId;
    record->streamType = settings.type;
    record->frameRate = static_cast<float>(settings.video.frameRate);
    record->resolution = settings.video.resolution;
    record->colorCharacteristics = settings.video.colorCharacteristics;
    record->bitrate = settings.maxBitRate;
    record->handleId = handleId;
    record->connected = true;
    std::lock_guard lock(outgoingStreamsMutex_);
    outgoingStreams_[streamId] = record;
    startedOutgoingStreamIds_.insert(streamId);
}

std::vector<std::string> JanusPublishing::EndStreams()
{
    std::vector<std::string> ended;
    std::lock_guard lock(outgoingStreamsMutex_);
    for (const auto& [streamId, stream] : outgoingStreams_)
        if (stream->connected && !stream->failed)
            ended.push_back(streamId);
    outgoingStreams_.clear();
    return ended;
}

} // namespace Halvoren
