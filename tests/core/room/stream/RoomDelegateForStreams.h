/*
 * Answers a stream manager's questions about the room from plain public fields, and keeps or
 * counts what the manager hands over so that a test can read it back. Descriptions and frames
 * share one mutex, and the two counters are atomic, so deliveries may come from another thread
 * while the test is checking.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "core/room/FakeRoomDelegate.h"
#include "room/stream/VideoSourceInfo.h"
#include "video/VideoFrameBuffer.h"

namespace Halvoren::Test {

// A room delegate whose room switches the test sets, and which keeps the descriptions, local-state
// broadcasts and frames the stream managers hand it.
class RoomDelegateForStreams : public FakeRoomDelegate {
public:
    RoomDelegateForStreams() : FakeRoomDelegate("room", "me", "") {}

    bool IsRoomAudioDisabled() const override { return audioDisabled; }
    bool IsRoomAudioPlaybackMuted() const override { return playbackMuted; }
    float GetRoomParticipantAudioPlaybackVolume() const override { return participantVolume; }
    float GetRoomStreamAudioPlaybackVolume() const override { return contentVolume; }
    bool IsRoomVideoDisabled() const override { return videoDisabled; }
    void BroadcastLocalStreamState() override { ++localStateBroadcasts; }
    void ProcessVideoSourceInfo(const VideoSourceInfo& info) override
    {
        std::lock_guard lock(infoMutex);
        descriptions.push_back(info);
    }
    // Returns a copy made under the lock, so the test can walk it while more descriptions arrive.
    std::vector<VideoSourceInfo> Descriptions()
    {
        std::lock_guard lock(infoMutex);
        return descriptions;
    }
    VideoFrameCallback GetVideoFrameCallback(const std::string&) override
    {
        // The callback holds a bare pointer to this delegate, which must outlive whoever keeps it.
        // The stream ID is ignored: frames of all streams go into one list in order of arrival.
        return [this](std::shared_ptr<VideoFrameBuffer> buffer) {
            std::lock_guard lock(infoMutex);
            frames.push_back(std::move(buffer));
        };
    }
    std::shared_ptr<VideoFrameBuffer> LastFrame()
    {
        std::lock_guard lock(infoMutex);
        // Null until a first frame has arrived.
        return frames.empty() ? nullptr : frames.back();
    }
    AudioSampleCallback GetAudioSampleCallback(const std::string&) override
    {
        return [this](const void*, int, int, size_t, size_t, int64_t) { ++sampleBlocks; };
    }

    // The switches and volumes are read without a lock, so set them before another thread can ask.
    bool audioDisabled = false;
    bool playbackMuted = false;
    bool videoDisabled = false;
    float participantVolume = 1.0f;
    float contentVolume = 1.0f;
    std::atomic<int> localStateBroadcasts {0};
    std::atomic<int> sampleBlocks {0};

private:
    std::mutex infoMutex;
    std::vector<VideoSourceInfo> descriptions;
    std::vector<std::shared_ptr<VideoFrameBuffer>> frames;
};

} // namespace Halvoren::Test
