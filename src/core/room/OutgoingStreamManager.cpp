#include "room/OutgoingStreamManager.h"

#include <algorithm>

#include "log/Logger.h"
#include "room/VideoRoomDelegate.h"
#include "rtc/pc/PeerConnectionInterface.h"

namespace Halvoren {

namespace {
const char* kCategory = "OutgoingStreamManager";

// The stream's transceiver of a kind on the peer connection: the one whose sender carries the stream.
RTC::scoped_refptr<RTC::RtpSenderInterface> FindSender(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection,
                                                       const std::string& streamId, RTC::MediaType kind)
{
    for (const auto& sender : peerConnection->GetSenders()) {
        const auto ids = sender->stream_ids();
        if (sender->media_type() == kind && std::find(ids.begin(), ids.end(), streamId) != ids.end())
            return sender;
    }
    return nullptr;
}

// Adds the track, or puts it on the stream's existing sender on a renegotiation. The sender's codec is
// the first the factory can encode and the network side can carry.
bool AttachTrack(const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection, const std::string& streamId,
                 RTC::MediaType kind, RTC::scoped_refptr<RTC::MediaStreamTrackInterface> track)
{
    if (auto sender = FindSender(peerConnection, streamId, kind))
        return sender->SetTrack(track.get());
    return peerConnection->AddTrack(track, {streamId}).ok();
}
} // namespace

void OutgoingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(roomDelegate);
}

void OutgoingStreamManager::Deinit()
{
    std::map<std::string, std::shared_ptr<OutgoingStream>> released;
    std::lock_guard lock(mutex_);
    released.swap(streams_);
}

void OutgoingStreamManager::SetCaptureFactory(CaptureFactory factory)
{
    std::lock_guard lock(mutex_);
    captureFactory_ = std::move(factory);
}

void OutgoingStreamManager::ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings)
{
    std::lock_guard lock(mutex_);
    auto& stream = streams_[streamId];
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
    }
    stream->settings = settings.Clone();
}

std::shared_ptr<OutgoingStreamManager::OutgoingStream> OutgoingStreamManager::GetStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second;
}

std::shared_ptr<StreamCapture> OutgoingStreamManager::GetCapture(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second->capture;
}

std::shared_ptr<StreamSettings> OutgoingStreamManager::GetStreamSettings(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    return it == streams_.end() ? nullptr : it->second->settings;
}

std::vector<std::shared_ptr<OutgoingStreamManager::OutgoingStream>>
OutgoingStreamManager::GetStreamsWithTypes(const std::vector<StreamType>& types)
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<OutgoingStream>> result;
    for (const auto& [id, stream] : streams_)
        if (stream->settings &&
            std::find(types.begin(), types.end(), stream->settings->GetBasicSettings().streamType) != types.end())
            result.push_back(stream);
    return result;
}

bool OutgoingStreamManager::StartCapture(const std::string& streamId, bool reinitialise)
{
    CaptureFactory factory;
    std::shared_ptr<StreamSettings> settings;
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(streamId);
        if (it == streams_.end() || !it->second->settings) {
            LOG(Logger::Error, kCategory, "No settings for stream: %s", streamId.c_str());
            return false;
        }
        if (it->second->capture && !reinitialise)
            return true;
        factory = captureFactory_;
        settings = it->second->settings;
    }
    if (!factory) {
        LOG(Logger::Error, kCategory, "No capture available for stream: %s", streamId.c_str());
        return false;
    }
    auto sources = factory(streamId, *settings);
    if (!sources || !sources->capture) {
        LOG(Logger::Error, kCategory, "Capture did not start for stream: %s", streamId.c_str());
        return false;
    }
    std::lock_guard lock(mutex_);
    auto& stream = streams_[streamId];
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
        stream->settings = settings;
    }
    stream->capture = std::move(sources->capture);
    stream->videoSource = std::move(sources->videoSource);
    stream->audioSource = std::move(sources->audioSource);
    return true;
}

void OutgoingStreamManager::EndCapture(const std::string& streamId, bool removeStream)
{
    std::shared_ptr<VideoRoomDelegate> roomDelegate;
    std::shared_ptr<StreamCapture> capture;
    {
        std::lock_guard lock(mutex_);
        const auto it = streams_.find(streamId);
        if (it == streams_.end())
            return;
        capture = std::move(it->second->capture);
        it->second->videoSource = nullptr;
        it->second->audioSource = nullptr;
        roomDelegate = delegate_.lock();
    }
    // The capture stops when its last owner lets go, outside the lock.
    capture.reset();
    if (roomDelegate) {
        roomDelegate->OnStreamStopped(streamId);
        if (removeStream)
            roomDelegate->RemoveStream(streamId);
    }
}

void OutgoingStreamManager::AddOutgoingStream(const std::string& streamId)
{
    std::shared_ptr<VideoRoomDelegate> roomDelegate;
    std::shared_ptr<StreamCapture> capture;
    {
        std::lock_guard lock(mutex_);
        roomDelegate = delegate_.lock();
        if (auto it = streams_.find(streamId); it != streams_.end())
            capture = it->second->capture;
    }
    if (!capture) {
        LOG(Logger::Error, kCategory, "Failed to add publisher stream: no capture");
        return;
    }
    if (roomDelegate)
        roomDelegate->AddOutgoingStream(capture, streamId, roomDelegate->GetDisplayNameOfStreamOwner(streamId));
}

bool OutgoingStreamManager::HasOnlyOtherMedium(const std::string& streamId, bool video)
{
    std::lock_guard lock(mutex_);
    const auto it = streams_.find(streamId);
    if (it == streams_.end() || (video ? it->second->videoSource != nullptr : it->second->audioSource != nullptr))
        return false;
    if (video ? it->second->audioSource == nullptr : it->second->videoSource == nullptr)
        return false;
    LOG(Logger::Debug, kCategory, "Stream %s has no %s: published without it", streamId.c_str(), video ? "video" : "audio");
    return true;
}

bool OutgoingStreamManager::CreateAudioTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    RTC::scoped_refptr<RTC::AudioSourceInterface> source;
    {
        std::lock_guard lock(mutex_);
        if (auto it = streams_.find(streamId); it != streams_.end())
            source = it->second->audioSource;
    }
    if (!source && HasOnlyOtherMedium(streamId, false))
        return true;
    if (!source || !factory || !peerConnection)
        return false;
    return AttachTrack(peerConnection, streamId, RTC::MediaType::AUDIO,
                       factory->CreateAudioTrack(streamId + "|audio", source.get()));
}

bool OutgoingStreamManager::CreateVideoTrack(const std::string& streamId,
                                             const RTC::scoped_refptr<RTC::PeerConnectionFactoryInterface>& factory,
                                             const RTC::scoped_refptr<RTC::PeerConnectionInterface>& peerConnection)
{
    RTC::scoped_refptr<RTC::VideoTrackSourceInterface> source;
    {
        std::lock_guard lock(mutex_);
        if (auto it = streams_.find(streamId); it != streams_.end())
            source = it->second->videoSource;
    }
    if (!source && HasOnlyOtherMedium(streamId, true))
        return true;
    if (!source || !factory || !peerConnection)
        return false;
    return AttachTrack(peerConnection, streamId, RTC::MediaType::VIDEO,
                       factory->CreateVideoTrack(source, streamId + "|video"));
}

} // namespace Halvoren
