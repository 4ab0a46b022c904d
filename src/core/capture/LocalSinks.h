#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "rtc/pc/MediaStreamInterface.h"
#include "rtc/video/VideoSinkInterface.h"

namespace Halvoren {
class VideoFrameBuffer;
}

namespace Halvoren::Stream {

// Hands every audio block of a track to one callback, with its capture time (or now) in ms, while
// its owner keeps the gate open; closed at construction. OnData on the track's audio thread; the
// gate is set from any thread.
class LocalAudioSink : public RTC::AudioTrackSinkInterface {
public:
    using Callback = std::function<void(const void* data, int bitsPerSample, int sampleRate, size_t channels,
                                        size_t frames, int64_t timestampMs)>;
    explicit LocalAudioSink(Callback callback) : callback_(std::move(callback)) {}

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsEnabled() const { return enabled_; }

    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames) override;
    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                std::optional<int64_t> captureTimestampMs) override;

private:
    const Callback callback_;
    std::atomic<bool> enabled_ {false};
};

// Hands every frame of a track to one callback as our frame buffer; frames of a kind that cannot be
// held are skipped. OnFrame on the track's delivery thread.
class LocalVideoSink : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    using Callback = std::function<void(std::shared_ptr<VideoFrameBuffer>)>;
    explicit LocalVideoSink(Callback callback) : callback_(std::move(callback)) {}

    void SetEnabled(bool enabled) { enabled_ = enabled; }
    void OnFrame(const RTC::VideoFrame& frame) override;

private:
    const Callback callback_;
    std::atomic<bool> enabled_ {true};
};

} // namespace Halvoren::Stream
