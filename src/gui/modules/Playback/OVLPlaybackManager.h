#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "modules/Playback/SharedPlaybackManagerInterface.h"

// The play bar's view of a local editor-input stream: the editing application drives its playback,
// so only its current time (from the per-frame metadata) and its volume are reported; play, pause
// and seek do nothing. One stream is observed at a time.
//
// Threads: the GUI thread, except the metadata callback on the capture's thread, which only stores
// the frame time into progress_ (shared with the callback, so a late callback outlives the manager).
class OVLPlaybackManager : public SharedPlaybackManagerInterface {
    Q_OBJECT
public:
    OVLPlaybackManager();
    ~OVLPlaybackManager() override;

    void StartMetadataObserver(const std::string& streamId);
    void StopMetadataObserver(const std::string& streamId);

    void GetStreamPreview(const std::string& streamId, int64_t position,
                          std::shared_ptr<Halvoren::VideoFrameBuffer>& frame, bool& loading) override;
    void SeekStream(const std::string&, int64_t, bool) override {}
    void PlayStream(const std::string&) override {}
    void PauseStream(const std::string&) override {}
    void SetStreamVolume(const std::string& streamId, double volume) override;
    std::optional<SharedPlaybackInfo> GetSharedPlaybackInfo(const std::string& streamId) override;

    // The frame time in whole milliseconds, truncated toward zero; nothing for a time that does not fit.
    static std::optional<int64_t> FrameTimeToProgress(float seconds);
    // What a metadata callback of the observed stream does; tests call it as a capture would.
    void OnFrameTime(float seconds) const;

private:
    std::string observedStreamId_;
    SharedPlaybackInfo snapshot_;
    std::shared_ptr<std::atomic<int64_t>> progress_;
};
