#include "room/OutgoingStreamManager.h"

#include <algorithm>

#include "log/Logger.h"
#include "room/VideoRoomDelegate.h"

namespace Halvoren {

void OutgoingStreamManager::Init(std::weak_ptr<VideoRoomDelegate> roomDelegate)
{
    std::lock_guard lock(mutex);
    delegate = std::move(roomDelegate);
}

void OutgoingStreamManager::Deinit()
{
    std::lock_guard lock(mutex);
    streams.clear();
}

void OutgoingStreamManager::ApplyStreamSettings(const std::string& streamId, const StreamSettings& settings)
{
    std::lock_guard lock(mutex);
    auto& stream = streams[streamId];
    if (!stream) {
        stream = std::make_shared<OutgoingStream>();
        stream->streamId = streamId;
    }
    stream->settings = settings.Clone();
}

std::shared_ptr<OutgoingStreamManager::OutgoingStream> OutgoingStreamManager::GetStream(const std::string& streamId)
{
    std::lock_guard lock(mutex);
    const auto it = streams.find(streamId);
    return it == streams.end() ? nullptr : it->second;
}

std::shared_ptr<StreamSettings> OutgoingStreamManager::GetStreamSettings(const std::string& streamId)
{
    std::lock_guard lock(mutex);
    const auto it = streams.find(streamId);
    return it == streams.end() ? nullptr : it->second->settings;
}

std::vector<std::shared_ptr<OutgoingStreamManager::OutgoingStream>>
OutgoingStreamManager::GetStreamsWithTypes(const std::vector<StreamType>& types)
{
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<OutgoingStream>> result;
    for (const auto& [id, stream] : streams)
        if (stream->settings &&
            std::find(types.begin(), types.end(), stream->settings->GetBasicSettings().streamType) != types.end())
            result.push_back(stream);
    return result;
}

bool OutgoingStreamManager::StartCapture(const std::string& streamId, bool)
{
    // Captures are created by the capture pipeline; without one a stream cannot start.
    LOG(Logger::Error, "OutgoingStreamManager", "No capture available for stream: %s", streamId.c_str());
    return false;
}

void OutgoingStreamManager::EndCapture(const std::string& streamId, bool removeStream)
{
    std::shared_ptr<VideoRoomDelegate> roomDelegate;
    {
        std::lock_guard lock(mutex);
        if (!streams.count(streamId))
            return;
        streams[streamId]->capture.reset();
        roomDelegate = delegate.lock();
    }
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
        std::lock_guard lock(mutex);
        roomDelegate = delegate.lock();
        if (auto it = streams.find(streamId); it != streams.end())
            capture = it->second->capture;
    }
    if (!capture) {
        LOG(Logger::Error, "OutgoingStreamManager", "Failed to add publisher stream: no capture");
        return;
    }
    if (roomDelegate)
        roomDelegate->AddOutgoingStream(capture, streamId, roomDelegate->GetDisplayNameOfStreamOwner(streamId));
}

} // namespace Halvoren
