#include "room/IncomingStreamManager.h"

#include "room/DataChannelMessage.h"
#include "log/Logger.h"
#include "room/SDP.h"
#include "room/VideoRoomDelegate.h"
#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren {

void IncomingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    std::lock_guard lock(mutex_);
    delegate_ = std::move(roomDelegate);
}

void IncomingStreamManager::ShutDown()
{
    std::map<std::string, RTC::scoped_refptr<RTC::MediaStreamInterface>> released;
    std::lock_guard lock(mutex_);
    delegate_.reset();
    released.swap(remoteStreams_);
}

std::shared_ptr<VideoRoomDelegate> IncomingStreamManager::Delegate()
{
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void IncomingStreamManager::AddIncomingStream(const std::string& streamId)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->AddIncomingStream(streamId);
}

void IncomingStreamManager::AddIncomingStream(const std::string& streamId,
                                              RTC::scoped_refptr<RTC::MediaStreamInterface> stream,
                                              VideoCodec videoCodec, AudioCodec audioCodec)
{
    LOG(Logger::Debug, "IncomingStreamManager", "Media of stream %s arrived (%s, %s)", streamId.c_str(),
        GetVideoCodecName(videoCodec), GetAudioCodecName(audioCodec));
    {
        std::lock_guard lock(mutex_);
        remoteStreams_[streamId] = std::move(stream);
    }
    if (auto roomDelegate = Delegate())
        roomDelegate->OnIncomingStreamAdded(streamId);
}

RTC::scoped_refptr<RTC::MediaStreamInterface> IncomingStreamManager::GetIncomingMediaStream(const std::string& streamId)
{
    std::lock_guard lock(mutex_);
    const auto it = remoteStreams_.find(streamId);
    return it == remoteStreams_.end() ? nullptr : it->second;
}

void IncomingStreamManager::RemoveStream(const std::string& streamId)
{
    RTC::scoped_refptr<RTC::MediaStreamInterface> released;
    {
        std::lock_guard lock(mutex_);
        if (auto it = remoteStreams_.find(streamId); it != remoteStreams_.end()) {
            released = std::move(it->second);
            remoteStreams_.erase(it);
        }
    }
    if (auto roomDelegate = Delegate())
        roomDelegate->RemoveStream(streamId);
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
    if (auto roomDelegate = Delegate())
        roomDelegate->OnDataChannelMessage(message);
}

void IncomingStreamManager::OnConnectivityStatsUpdate(const Backend::ConnectivityStatsEntity& stats)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->OnConnectivityStatsUpdate(stats);
}

} // namespace Halvoren
