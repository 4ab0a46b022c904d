#pragma once

#include "capture/file/VideoFileCapture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace Halvoren::Stream {

// The audio side of a media-file capture: its decode thread cuts the decoded audio into segments of
// 10 ms chunks, handed one at a time to its broadcast thread, which sends each chunk when the audio
// clock reaches it and pulls that clock back to the video's when they drift apart.
//
// Threads: DecodeThread and BroadcastThread each run on a thread of the capture's; segments_.mutex
// guards the slot and the audio clock, and is taken after the capture's picture lock, never before.
class VideoFileAudioPlayback {
public:
    using AudioChunk = VideoFileCapture::AudioChunk;
    using AudioSegment = VideoFileCapture::AudioSegment;

    explicit VideoFileAudioPlayback(VideoFileCapture& capture);

    void DecodeThread();
    void BroadcastThread();
    // The capture stops: the slot is emptied and both threads woken.
    void Clear();
    // A seek: the segment waiting in the slot is of the old place.
    void DropSegment();

private:
    struct AudioSegmentQueue {
        std::unique_ptr<AudioSegment> slot;
        std::condition_variable segmentAvailable;
        std::condition_variable slotFree;
        std::mutex mutex;
        double audioClock = 0;
        std::atomic<double> audioPosition = 0;
        int64_t audioSerial = 0;
        std::chrono::steady_clock::time_point audioTimer{};
    };

    bool PutCurrentAudioSegment(std::unique_ptr<AudioSegment> segment);
    std::unique_ptr<AudioSegment> PopCurrentAudioSegment();

    VideoFileCapture& capture_;
    AudioSegmentQueue segments_;
};

} // namespace Halvoren::Stream
