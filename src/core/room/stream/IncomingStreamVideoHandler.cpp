/*
 * Keeps one IncomingVideoTrack per stream ID and turns the room and stream switches into calls on
 * it. AddVideoTrack builds the object and pushes the room switch into it, which also starts its
 * frames; later calls find it through GetVideoTrack, and an unknown ID is ignored or answers false
 * or null. ShutDown is final: tracks added afterwards are dropped.
 */
#include "room/stream/IncomingStreamVideoHandler.h"

namespace Halvoren::Stream {

IncomingStreamVideoHandler::IncomingStreamVideoHandler(std::shared_ptr<const std::atomic<bool>> videoAllowed)
    : videoAllowed_(std::move(videoAllowed))
{
}

IncomingStreamVideoHandler::~IncomingStreamVideoHandler()
{
    ShutDown();
}

void IncomingStreamVideoHandler::AddVideoTrack(const std::string& streamId, RTC::scoped_refptr<RTC::VideoTrackInterface> track,
                                               VideoCodec codec, IncomingVideoTrack::FrameCallback callback)
{
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the old track's destructor shuts it down, and that runs without tracksMutex_ held.
    std::shared_ptr<IncomingVideoTrack> replaced;
    std::lock_guard lock(tracksMutex_);
    if (shutDown_)
        return;
    auto trackObject = std::make_shared<IncomingVideoTrack>(std::move(track), codec, std::move(callback), videoAllowed_);
    // Needed even when videoDisabled_ is false: the call ends in SetEnabled, which attaches the
    // new object to its track as a sink. The constructor does not.
    trackObject->SetVideoDisableOverride(videoDisabled_);
    auto& slot = tracks_[streamId];
    replaced = std::move(slot);
    slot = std::move(trackObject);
}

void IncomingStreamVideoHandler::RemoveVideoTrack(const std::string& streamId)
{
    std::shared_ptr<IncomingVideoTrack> removed;
    std::lock_guard lock(tracksMutex_);
    if (const auto it = tracks_.find(streamId); it != tracks_.end()) {
        removed = std::move(it->second);
        tracks_.erase(it);
    }
}

std::shared_ptr<IncomingVideoTrack> IncomingStreamVideoHandler::GetVideoTrack(const std::string& streamId)
{
    std::lock_guard lock(tracksMutex_);
    const auto it = tracks_.find(streamId);
    return it == tracks_.end() ? nullptr : it->second;
}

void IncomingStreamVideoHandler::SetVideoTrackEnabled(const std::string& streamId, bool on)
{
    if (auto track = GetVideoTrack(streamId))
        track->SetEnabled(on);
}

bool IncomingStreamVideoHandler::IsVideoTrackEnabled(const std::string& streamId)
{
    const auto track = GetVideoTrack(streamId);
    // This is the stream's own request, so it stays true while room video is disabled.
    return track && track->IsRequested();
}

void IncomingStreamVideoHandler::SetVideoDisabled(bool value)
{
    std::lock_guard lock(tracksMutex_);
    videoDisabled_ = value;
    // Each stream keeps its own request, so switching room video on again restores exactly those.
    for (const auto& [id, track] : tracks_)
        track->SetVideoDisableOverride(value);
}

bool IncomingStreamVideoHandler::IsVideoDisabled() const
{
    std::lock_guard lock(tracksMutex_);
    return videoDisabled_;
}

void IncomingStreamVideoHandler::UpdateBroadcastColorCharacteristics(const std::string& streamId,
                                                                     const VideoColorCharacteristics& colour)
{
    if (auto track = GetVideoTrack(streamId))
        track->SetBroadcastColorCharacteristics(colour);
}

void IncomingStreamVideoHandler::ShutDown()
{
    // Outlives the lock like the other released tracks. A repeated call, such as the destructor's
    // after an explicit one, finds an empty map.
    std::map<std::string, std::shared_ptr<IncomingVideoTrack>> released;
    std::lock_guard lock(tracksMutex_);
    for (const auto& [id, track] : tracks_)
        track->ShutDown();
    released.swap(tracks_);
    shutDown_ = true;
}

} // namespace Halvoren::Stream
