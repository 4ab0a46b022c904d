#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "room/stream/IncomingVideoTrack.h"

namespace Halvoren::Stream {

// The video of every remote stream: per-stream and room-wide render switches and the colours their
// publishers announce. Qt thread; tracksMutex guards tracks, videoDisabled and shutDown. One stream's
// operations call its track object after releasing the lock; the room switch, AddVideoTrack and
// ShutDown call the track objects under it.
class IncomingStreamVideoHandler {
public:
    explicit IncomingStreamVideoHandler(std::shared_ptr<const std::atomic<bool>> videoAllowed = nullptr);
    ~IncomingStreamVideoHandler();

    void AddVideoTrack(const std::string& streamId, RTC::scoped_refptr<RTC::VideoTrackInterface> track, VideoCodec codec,
                       IncomingVideoTrack::FrameCallback callback);
    void RemoveVideoTrack(const std::string& streamId);
    void SetVideoTrackEnabled(const std::string& streamId, bool on);
    bool IsVideoTrackEnabled(const std::string& streamId);
    std::shared_ptr<IncomingVideoTrack> GetVideoTrack(const std::string& streamId);
    void SetVideoDisabled(bool value);
    bool IsVideoDisabled() const;
    void UpdateBroadcastColorCharacteristics(const std::string& streamId, const VideoColorCharacteristics& colour);
    void ShutDown();

private:
    const std::shared_ptr<const std::atomic<bool>> videoAllowed_;
    mutable std::mutex tracksMutex_;
    std::map<std::string, std::shared_ptr<IncomingVideoTrack>> tracks_;
    bool videoDisabled_ = false;
    bool shutDown_ = false;
};

} // namespace Halvoren::Stream
