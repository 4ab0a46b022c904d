#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OwnStreams.h"

#include <cstdlib>
#include <vector>

#include "backend/DAMServiceClient.h"
#include "backend/Exception.h"
#include "capture/StreamCapture.h"
#include "capture/file/VideoFileCapture.h"
#include "log/Logger.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;

using Halvoren::Playback::OwnCapture;

namespace {

constexpr const char* kCategory = "DAMPlayback";

QString PlaybackInstructionFailed()
{
    return QString::fromStdString(
        SharedPlaybackError::SharedPlaybackErrorTypeToString(SharedPlaybackError::PlaybackInstructionFailed));
}

} // namespace

DAMSidecarPlaybackManager::DAMSidecarPlaybackManager(std::string userId, bool ownStreamsOnly,
                                                     std::shared_ptr<Halvoren::Backend::DAMServiceClient> client)
    : userId_(std::move(userId)), ownStreamsOnly_(ownStreamsOnly), client_(std::move(client))
{
}

DAMSidecarPlaybackManager::~DAMSidecarPlaybackManager() = default;

void DAMSidecarPlaybackManager::AddRecord(std::shared_ptr<DAMPlaybackInfo> record)
{
    std::lock_guard lock(mutex_);
    records_[record->serverStreamId] = std::move(record);
}

std::shared_ptr<DAMPlaybackInfo> DAMSidecarPlaybackManager::GetDAMPlaybackInfo(const std::string& serverStreamId)
{
    std::lock_guard lock(mutex_);
    const auto found = records_.find(serverStreamId);
    return found == records_.end() ? nullptr : found->second;
}

std::shared_ptr<DAMPlaybackInfo> DAMSidecarPlaybackManager::GetDAMPlaybackInfoByStreamId(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, record] : records_) {
        if (record->streamIdentifier == streamId) {
            return record;
        }
    }
    return nullptr;
}

bool DAMSidecarPlaybackManager::DAMStreamExists(const std::string& serverStreamId)
{
    return GetDAMPlaybackInfo(serverStreamId) != nullptr;
}

bool DAMSidecarPlaybackManager::DAMStreamExistsByStreamId(const std::string& streamId)
{
    return GetDAMPlaybackInfoByStreamId(streamId) != nullptr;
}

bool DAMSidecarPlaybackManager::RemoveDAMStream(const std::string& serverStreamId)
{
    LOG(Logger::Debug, kCategory, "Removing DAM stream: server ID = %s", serverStreamId.c_str());
    std::lock_guard lock(mutex_);
    const auto found = records_.find(serverStreamId);
    if (found == records_.end()) {
        return false;
    }
    const std::string fileId = found->second->fileId;
    records_.erase(found);
    Q_EMIT DAMSidecarStreamRemoved(fileId);
    return true;
}

QFuture<void> DAMSidecarPlaybackManager::StopDAMSidecarStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return QtFuture::makeReadyFuture();
    }
    const std::string serverId = record->serverStreamId;
    return client_->RemoveStream(serverId).then(this, [this, serverId] { RemoveDAMStream(serverId); });
}

QFuture<void> DAMSidecarPlaybackManager::StopAllLocalDAMSidecarStreams()
{
    std::vector<std::string> streams;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, record] : records_) {
            streams.push_back(record->streamIdentifier.ToString(true));
        }
    }
    for (const auto& stream : streams) {
        StopDAMSidecarStream(stream);
    }
    return QtFuture::makeReadyFuture();
}

void DAMSidecarPlaybackManager::GetStreamPreview(const std::string&, int64_t,
                                                 std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading)
{
    frame.reset();
    loading = false;
}

void DAMSidecarPlaybackManager::SeekStream(const std::string& streamId, int64_t millis, bool relative)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    if (relative) {
        const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(OwnCapture(streamId));
        if (!file) {
            return;
        }
        // A step shorter than a frame would not move the picture at all.
        const int64_t frame = file->GetFrameDuration();
        if (std::llabs(millis) < frame) {
            millis = millis < 0 ? -frame : frame;
        }
    }
    if (client_->SeekStream(record->serverStreamId, millis, relative) <= 0) {
        LOG(Logger::Debug, kCategory, "Seek action failed");
        ShowFailure(static_cast<int>(Toast::Type::Warning), QStringLiteral("Error seeking stream"));
    }
}

void DAMSidecarPlaybackManager::PlayStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    try {
        client_->PlayStream(record->serverStreamId);
    } catch (const Halvoren::Backend::Exception& error) {
        LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

void DAMSidecarPlaybackManager::PauseStream(const std::string& streamId)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record || !client_) {
        return;
    }
    try {
        client_->PauseStream(record->serverStreamId);
    } catch (const Halvoren::Backend::Exception& error) {
        LOG(Logger::Error, kCategory, "%s", error.GetDescription().c_str());
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

void DAMSidecarPlaybackManager::SetStreamVolume(const std::string& streamId, double volume)
{
    const auto record = GetDAMPlaybackInfoByStreamId(streamId);
    if (!record) {
        if (const auto capture = OwnCapture(streamId)) {
            capture->SetCaptureVolume(static_cast<float>(volume));
        }
        return;
    }
    if (!client_ || client_->SetStreamVolume(record->serverStreamId, volume) <= 0) {
        ShowFailure(static_cast<int>(Toast::Type::Error), PlaybackInstructionFailed());
    }
}

std::optional<SharedPlaybackInfo> DAMSidecarPlaybackManager::GetSharedPlaybackInfo(const std::string& streamId)
{
    const auto capture = OwnCapture(streamId);
    if (!capture) {
        return std::nullopt;
    }
    SharedPlaybackInfo info;
    info.volume = capture->GetCaptureVolume();
    info.privileges = 1;
    if (const auto file = std::dynamic_pointer_cast<Halvoren::Stream::VideoFileCaptureInterface>(capture)) {
        file->GetDurationAndPosition(info.duration, info.progress);
        info.isPaused = file->IsPaused();
        if (const auto record = GetDAMPlaybackInfoByStreamId(streamId)) {
            info.isBuffering = record->isBuffering;
        }
    }
    return info;
}
