#include "room/IncomingStreamManager.h"

#include "room/DataChannelMessage.h"
#include "room/VideoRoomDelegate.h"

namespace Halvoren {

void IncomingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    std::lock_guard lock(mutex);
    delegate = std::move(roomDelegate);
}

void IncomingStreamManager::ShutDown()
{
    std::lock_guard lock(mutex);
    delegate.reset();
}

std::shared_ptr<VideoRoomDelegate> IncomingStreamManager::Delegate()
{
    std::lock_guard lock(mutex);
    return delegate.lock();
}

void IncomingStreamManager::AddIncomingStream(const std::string& streamId)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->AddIncomingStream(streamId);
}

void IncomingStreamManager::RemoveStream(const std::string& streamId)
{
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

void IncomingStreamManager::OnConnectivityStatsUpdate(const Backend::ConnectivityStats& stats)
{
    if (auto roomDelegate = Delegate())
        roomDelegate->OnConnectivityStatsUpdate(stats);
}

} // namespace Halvoren
