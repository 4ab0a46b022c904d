#include "room/IncomingStreamManager.h"

#include <QMetaObject>
#include <QThread>

#include "capture/StreamIdentifier.h"
#include "config/UntrustedJson.h"
#include "log/Logger.h"
#include "room/DataChannelMessage.h"
#include "room/DataChannelMessageType.h"
#include "room/SDP.h"
#include "room/VideoRoomDelegate.h"
#include "room/stream/DataChannelJson.h"
#include "room/stream/IncomingStreamAudioHandler.h"
#include "room/stream/IncomingStreamVideoHandler.h"
#include "room/stream/VideoColorCharacteristicsProvider.h"
#include "room/stream/VideoSourceInfo.h"
#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren {

namespace {
const char* kCategory = "IncomingStream";
using json = nlohmann::json;
} // namespace

IncomingStreamManager::IncomingStreamManager()
{
    broadcastTimer_.setSingleShot(true);
    connect(&broadcastTimer_, &QTimer::timeout, this, &IncomingStreamManager::OnBroadcastTimer);
}

IncomingStreamManager::~IncomingStreamManager()
{
    broadcastTimer_.stop();
}

std::shared_ptr<VideoRoomDelegate> IncomingStreamManager::Delegate() const
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

std::shared_ptr<Stream::IncomingStreamAudioHandler> IncomingStreamManager::GetAudioHandler() const
{
    std::lock_guard lock(mutex_);
    return audioHandler_;
}

std::shared_ptr<Stream::IncomingStreamVideoHandler> IncomingStreamManager::GetVideoHandler() const
{
    std::lock_guard lock(mutex_);
    return videoHandler_;
}

void IncomingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    {
        std::lock_guard lock(mutex_);
        if (!audioHandler_)
            audioHandler_ = std::make_shared<Stream::IncomingStreamAudioHandler>(audioAllowed_);
        if (!videoHandler_)
            videoHandler_ = std::make_shared<Stream::IncomingStreamVideoHandler>(videoAllowed_);
        if (!colorProvider_) {
            colorProvider_ = std::make_shared<Stream::VideoColorCharacteristicsProvider>();
            colorProvider_->SetVideoStreamHandler(videoHandler_);
        }
        delegate_ = std::move(roomDelegate);
    }
    for (const auto& connection : delegateConnections_)
        disconnect(connection);
    delegateConnections_.clear();
    const auto roomDelegate_ = Delegate();
    if (!roomDelegate_)
        return;
    auto* d = roomDelegate_.get();
    delegateConnections_ = {
        connect(d, &VideoRoomDelegate::IsRoomAudioPlaybackMutedChanged, this, &IncomingStreamManager::OnRoomAudioMutedChanged),
        connect(d, &VideoRoomDelegate::IsRoomAudioDisabledChanged, this, &IncomingStreamManager::OnRoomAudioDisabledChanged),
        connect(d, &VideoRoomDelegate::IsRoomVideoDisabledChanged, this, &IncomingStreamManager::OnRoomVideoDisabledChanged),
        connect(d, &VideoRoomDelegate::RoomStreamAudioPlaybackVolumeChanged, this,
                &IncomingStreamManager::OnRoomStreamAudioPlaybackVolumeChanged),
        connect(d, &VideoRoomDelegate::RoomParticipantAudioPlaybackVolumeChanged, this,
                &IncomingStreamManager::OnRoomCameraAudioPlaybackVolumeChanged),
    };
    OnRoomAudioMutedChanged();
    OnRoomVideoDisabledChanged();
    OnRoomStreamAudioPlaybackVolumeChanged();
}

void IncomingStreamManager::ShutDown()
{
    broadcastTimer_.stop();
    std::shared_ptr<Stream::IncomingStreamAudioHandler> audio;
    std::shared_ptr<Stream::IncomingStreamVideoHandler> video;
    std::shared_ptr<Stream::VideoColorCharacteristicsProvider> colours;
    std::map<std::string, RTC::scoped_refptr<RTC::MediaStreamInterface>> released;
    {
        std::lock_guard lock(mutex_);
        delegate_.reset();
        audio = std::move(audioHandler_);
        video = std::move(videoHandler_);
        colours = std::move(colorProvider_);
        released.swap(remoteStreams_);
    }
    for (const auto& connection : delegateConnections_)
        disconnect(connection);
    delegateConnections_.clear();
    if (audio)
        audio->ShutDown();
    if (video)
        video->ShutDown();
}

void IncomingStreamManager::AddIncomingStream(const std::string& streamId)
{
    LOG(Logger::Debug, kCategory, "Adding stream (placeholder): %s", streamId.c_str());
    if (auto roomDelegate = Delegate())
        roomDelegate->AddIncomingStream(streamId);
}

void IncomingStreamManager::AddIncomingStream(const std::string& streamId,
                                              RTC::scoped_refptr<RTC::MediaStreamInterface> stream,
                                              VideoCodec videoCodec, AudioCodec audioCodec)
{
    const auto roomDelegate = Delegate();
    if (!roomDelegate || !stream)
        return;
    LOG(Logger::Debug, kCategory, "Adding stream: %s (%s, %s)", streamId.c_str(), GetVideoCodecName(videoCodec),
        GetAudioCodecName(audioCodec));
    {
        std::lock_guard lock(mutex_);
        remoteStreams_[streamId] = stream;
    }
    if (!roomDelegate->HasStream(streamId)) {
        LOG(Logger::Warning, kCategory, "Calling delegate to add stream: %s", streamId.c_str());
        roomDelegate->AddIncomingStream(streamId);
    }
    const auto audio = GetAudioHandler();
    const auto video = GetVideoHandler();
    const auto audioTracks = stream->GetAudioTracks();
    if (!audioTracks.empty() && audioTracks.front() && audio) {
        LOG(Logger::Debug, kCategory, "Audio track ID: %s", audioTracks.front()->id().c_str());
        audio->AddAudioTrack(streamId, audioTracks.front(), audioCodec, roomDelegate->GetAudioSampleCallback(streamId));
    }
    const auto videoTracks = stream->GetVideoTracks();
    if (!videoTracks.empty() && videoTracks.front() && video) {
        LOG(Logger::Debug, kCategory, "Video track ID: %s", videoTracks.front()->id().c_str());
        auto callback = roomDelegate->GetVideoFrameCallback(streamId);
        Stream::IncomingVideoTrack::FrameCallback frameCallback;
        if (callback)
            frameCallback = [callback](const std::shared_ptr<VideoFrameBuffer>& buffer) { callback(buffer); };
        video->AddVideoTrack(streamId, videoTracks.front(), videoCodec, std::move(frameCallback));
    }
    roomDelegate->OnIncomingStreamAdded(streamId);
    std::shared_ptr<Stream::VideoColorCharacteristicsProvider> colours;
    {
        std::lock_guard lock(mutex_);
        colours = colorProvider_;
    }
    if (colours)
        colours->AddIncomingStream(streamId);
    Q_EMIT IsVideoRenderEnabledChanged(streamId);
    Q_EMIT IsAudioPlaybackEnabledChanged(streamId);
    Q_EMIT RemoteVolumeChanged(streamId);
}

RTC::scoped_refptr<RTC::MediaStreamInterface> IncomingStreamManager::GetIncomingMediaStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = remoteStreams_.find(streamId);
    return it == remoteStreams_.end() ? nullptr : it->second;
}

void IncomingStreamManager::RemoveStream(const std::string& streamId)
{
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return;
    RTC::scoped_refptr<RTC::MediaStreamInterface> released;
    std::shared_ptr<Stream::VideoColorCharacteristicsProvider> colours;
    {
        std::lock_guard lock(mutex_);
        if (auto it = remoteStreams_.find(streamId); it != remoteStreams_.end()) {
            released = std::move(it->second);
            remoteStreams_.erase(it);
        }
        colours = colorProvider_;
    }
    roomDelegate->RemoveStream(streamId);
    if (colours)
        colours->RemoveIncomingStream(streamId);
    if (const auto audio = GetAudioHandler())
        audio->RemoveAudioTrack(streamId);
    if (const auto video = GetVideoHandler())
        video->RemoveVideoTrack(streamId);
}

void IncomingStreamManager::OnConnectionStatusUpdate(const std::string& streamId, bool hasConnectionIssues)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->OnConnectionStatusUpdate(streamId, hasConnectionIssues);
}

void IncomingStreamManager::OnDataChannelOpened(const std::string& streamId, bool open)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->OnDataChannelOpened(streamId, open);
}

void IncomingStreamManager::OnDataChannelMessage(const DataChannelMessage& message)
{
    // Every reader of the text, here and in the room delegate, parses it again and some copy and log
    // parts of it: a text over the limits goes no further.
    const auto verdict = UntrustedJson::Check(message.message, UntrustedJson::kDataChannel);
    if (verdict == UntrustedJson::Verdict::TooLarge || verdict == UntrustedJson::Verdict::TooDeep) {
        UntrustedJson::LogIfOverLimits(verdict, message.message, UntrustedJson::kDataChannel, kCategory,
                                       ("Data-channel message from " + message.streamId).c_str());
        return;
    }
    ParseStreamStateMessage(message);
    std::shared_ptr<Stream::VideoColorCharacteristicsProvider> colours;
    {
        std::lock_guard lock(mutex_);
        colours = colorProvider_;
    }
    if (colours)
        colours->OnDataChannelMessage(message);
    const auto roomDelegate = Delegate();
    if (!roomDelegate)
        return;
    ReadStreamDescription(message, *roomDelegate);
    roomDelegate->OnDataChannelMessage(message);
}

void IncomingStreamManager::ReadStreamDescription(const DataChannelMessage& message, VideoRoomDelegate& roomDelegate)
{
    const auto value = DataChannelJson::ParseOfType(message.message, {DataChannelMessageType::kStreamMetadataBroadcast});
    if (!value)
        return;
    const json& source = JsonReading::Member(JsonReading::Member(*value, "message"), "sourceData");
    const json& streamId = JsonReading::Member(source, "streamId");
    const json& frameRate = JsonReading::Member(source, "frameRate");
    const json& sourceName = JsonReading::Member(source, "sourceName");
    if (!streamId.is_string() || !frameRate.is_number() || !sourceName.is_string()) {
        LOG(Logger::Warning, kCategory, "Stream description from %s without stream, rate or name dropped",
            message.streamId.c_str());
        return;
    }
    // A participant describes only its own streams: the one whose connection carried the message
    // must have the described stream's owner. A stock video room names its feeds by number, with no
    // owner to compare: there the description is taken as before.
    const auto ownerOf = [](const std::string& id) {
        return id.find('|') == std::string::npos ? std::string() : StreamIdentifier(id, false).ownerID;
    };
    const std::string owner = ownerOf(message.streamId);
    if (!owner.empty() && ownerOf(streamId.get<std::string>()) != owner) {
        LOG(Logger::Warning, kCategory, "Stream description from %s of another owner's stream %s dropped",
            message.streamId.c_str(), streamId.get<std::string>().c_str());
        return;
    }
    VideoSourceInfo info;
    info.streamId = streamId.get<std::string>();
    info.frameRate = static_cast<float>(frameRate.get<double>());
    info.sourceName = sourceName.get<std::string>();
    roomDelegate.ProcessVideoSourceInfo(info);
}

void IncomingStreamManager::OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->OnConnectivityStatsUpdate(stats);
}

void IncomingStreamManager::BroadcastLocalState()
{
    if (auto roomDelegate = Delegate())
        roomDelegate->BroadcastLocalStreamState();
}

void IncomingStreamManager::SetLocalStateBroadcastInterval(std::chrono::milliseconds firstInterval)
{
    firstBroadcastInterval_ = firstInterval;
}

void IncomingStreamManager::BroadcastLocalStateDelayed()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { BroadcastLocalStateDelayed(); }, Qt::QueuedConnection);
        return;
    }
    broadcastTimer_.stop();
    broadcastTimer_.setSingleShot(true);
    broadcastTimer_.start(firstBroadcastInterval_);
}

void IncomingStreamManager::OnBroadcastTimer()
{
    // Intervals double up to four times the first: broadcasts at 1, 3, 7 and 15 times it.
    if (broadcastTimer_.intervalAsDuration() <= 4 * firstBroadcastInterval_)
        broadcastTimer_.start(2 * broadcastTimer_.intervalAsDuration());
    BroadcastLocalState();
}

void IncomingStreamManager::ParseStreamStateMessage(const DataChannelMessage& message)
{
    const auto value = DataChannelJson::ParseOfType(
        message.message, {DataChannelMessageType::kStreamStateBroadcast, DataChannelMessageType::kStreamStateBroadcastLegacy});
    if (!value)
        return;
    const json& body = JsonReading::Member(*value, "message");
    const json& audio = JsonReading::Member(body, "isAudioEnabled");
    const json& video = JsonReading::Member(body, "isVideoEnabled");
    if (!body.is_object() || (!audio.is_null() && !audio.is_boolean()) || (!video.is_null() && !video.is_boolean())) {
        LOG(Logger::Warning, kCategory, "Stream state from %s with a malformed body dropped", message.streamId.c_str());
        return;
    }
    {
        // Filed under the connection it came in on: the body's own "streamId" is the sender's claim.
        std::lock_guard lock(stateMutex_);
        if (audio.is_boolean())
            remoteStates_[message.streamId].isAudioEnabled = audio.get<bool>();
        if (video.is_boolean())
            remoteStates_[message.streamId].isVideoEnabled = video.get<bool>();
    }
    Q_EMIT IsAudioPlaybackEnabledChanged(message.streamId);
    Q_EMIT IsVideoRenderEnabledChanged(message.streamId);
}

RemoteStreamState IncomingStreamManager::GetStreamState(const std::string& streamId)
{
    std::lock_guard lock(stateMutex_);
    const auto it = remoteStates_.find(streamId);
    return it == remoteStates_.end() ? RemoteStreamState() : it->second;
}

void IncomingStreamManager::ClearStreamState(const std::string& streamId)
{
    std::lock_guard lock(stateMutex_);
    remoteStates_.erase(streamId);
}

bool IncomingStreamManager::IsAudioCaptureEnabled(const std::string& streamId)
{
    return GetAudioHandler() && GetStreamState(streamId).isAudioEnabled;
}

bool IncomingStreamManager::IsVideoCaptureEnabled(const std::string& streamId)
{
    return GetVideoHandler() && GetStreamState(streamId).isVideoEnabled;
}

void IncomingStreamManager::SetVideoRenderEnabled(const std::string& streamId, bool on)
{
    const auto video = GetVideoHandler();
    if (!video)
        return;
    const bool before = video->IsVideoTrackEnabled(streamId);
    video->SetVideoTrackEnabled(streamId, on);
    if (before != on)
        Q_EMIT IsVideoRenderEnabledChanged(streamId);
}

bool IncomingStreamManager::IsVideoRenderEnabled(const std::string& streamId) const
{
    const auto video = GetVideoHandler();
    return video && video->IsVideoTrackEnabled(streamId);
}

void IncomingStreamManager::SetAudioPlaybackEnabled(const std::string& streamId, bool on)
{
    const auto audio = GetAudioHandler();
    if (!audio)
        return;
    const bool before = audio->IsAudioTrackEnabled(streamId);
    audio->SetAudioTrackEnabled(streamId, on);
    if (before != on)
        Q_EMIT IsAudioPlaybackEnabledChanged(streamId);
}

bool IncomingStreamManager::IsAudioPlaybackEnabled(const std::string& streamId)
{
    const auto audio = GetAudioHandler();
    return audio && audio->IsAudioTrackEnabled(streamId);
}

bool IncomingStreamManager::IsAudioLossless(const std::string& streamId)
{
    const auto audio = GetAudioHandler();
    return audio && audio->IsAudioTrackLossless(streamId);
}

void IncomingStreamManager::SetRemoteVolume(const std::string& streamId, double volume)
{
    const auto audio = GetAudioHandler();
    if (!audio)
        return;
    const double before = audio->GetAudioTrackVolume(streamId);
    audio->SetAudioTrackVolume(streamId, volume);
    if (before != volume)
        Q_EMIT RemoteVolumeChanged(streamId);
}

float IncomingStreamManager::GetRemoteVolume(const std::string& streamId)
{
    const auto audio = GetAudioHandler();
    return audio ? audio->GetAudioTrackVolume(streamId) : 0.0f;
}

std::string IncomingStreamManager::SubscribeToAudioMeter(const std::string& streamId,
                                                         std::function<void(const std::vector<double>&, double, double)> callback)
{
    const auto audio = GetAudioHandler();
    return audio ? audio->SubscribeToAudioMeter(streamId, std::move(callback)) : std::string();
}

void IncomingStreamManager::UnsubscribeFromAudioMeter(const std::string& streamId, const std::string& subscriberId)
{
    if (const auto audio = GetAudioHandler())
        audio->UnsubscribeFromAudioMeter(streamId, subscriberId);
}

void IncomingStreamManager::SetSubscriptionOptions(const SubscriptionOptions& options)
{
    subscribe_ = options.subscribe;
    *audioAllowed_ = options.secondOption;
    *videoAllowed_ = options.thirdOption;
}

SubscriptionOptions IncomingStreamManager::GetSubscriptionOptions() const
{
    return SubscriptionOptions {subscribe_.load(), audioAllowed_->load(), videoAllowed_->load()};
}

void IncomingStreamManager::OnRoomAudioMutedChanged()
{
    // The disabled switch counts as well: unmuting playback must not lift the mute while room audio is off.
    const auto roomDelegate = Delegate();
    const auto audio = GetAudioHandler();
    if (roomDelegate && audio)
        audio->SetAudioMuted(roomDelegate->IsRoomAudioPlaybackMuted() || roomDelegate->IsRoomAudioDisabled());
}

void IncomingStreamManager::OnRoomAudioDisabledChanged()
{
    OnRoomAudioMutedChanged();
}

void IncomingStreamManager::OnRoomVideoDisabledChanged()
{
    const auto roomDelegate = Delegate();
    const auto video = GetVideoHandler();
    if (roomDelegate && video)
        video->SetVideoDisabled(roomDelegate->IsRoomVideoDisabled());
}

void IncomingStreamManager::OnRoomStreamAudioPlaybackVolumeChanged()
{
    const auto roomDelegate = Delegate();
    const auto audio = GetAudioHandler();
    if (roomDelegate && audio)
        audio->SetRemoteContentStreamAudioVolume(roomDelegate->GetRoomStreamAudioPlaybackVolume());
}

void IncomingStreamManager::OnRoomCameraAudioPlaybackVolumeChanged()
{
    const auto roomDelegate = Delegate();
    const auto audio = GetAudioHandler();
    if (roomDelegate && audio)
        audio->SetRemoteParticipantAudioVolume(roomDelegate->GetRoomParticipantAudioPlaybackVolume());
}

} // namespace Halvoren
