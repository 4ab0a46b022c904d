#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "rtc/audio/AudioFrame.h"
#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/PushResampler.h"
#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren::Stream {

// Plays a capture's local audio: queues the 10 ms blocks it receives and hands them to the playback
// mixer as one of its sources. OnData on the capture's audio thread; GetAudioFrameWithInfo on the
// mixer's thread, which alone uses the scratch frame and the resampler.
class AudioPlaybackSink : public RTC::AudioTrackSinkInterface, public RTC::AudioMixer::Source {
public:
    // The queue of blocks waiting to be played. It keeps the monitoring delay low: when the mean wait
    // of the served blocks reaches 46 ms it drops whole blocks at once. mutex_ guards everything.
    class AudioQueue {
    public:
        using Clock = std::function<int64_t()>;
        explicit AudioQueue(Clock clock = {});

        void Add10msChunk(const int16_t* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                          int64_t timestampMs);
        bool Get10msChunk(RTC::AudioFrame& out);
        size_t Size();

    private:
        struct Entry {
            std::vector<int16_t> samples;
            int sampleRate;
            size_t channels;
            size_t frames;
            int64_t enqueueTime;
        };

        const Clock clock_;
        std::mutex mutex_;
        std::deque<Entry> entries_;
        int64_t lastCaptureTimestamp_ = -1;
        int64_t baseTime_ = 0;
        int64_t blocksSinceBase_ = 0;
        int64_t blocksServed_ = 0;
        double latencySum_ = 0;
        double latencySamples_ = 0;
    };

    explicit AudioPlaybackSink(AudioQueue::Clock clock = {});
    ~AudioPlaybackSink() override;

    void SetVolume(double volume) { volume_ = volume; }
    void SetMuted(bool muted) { muted_ = muted; }

    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames) override;
    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                std::optional<int64_t> captureTimestampMs) override;

    AudioFrameInfo GetAudioFrameWithInfo(int sampleRate, RTC::AudioFrame* frame) override;
    int Ssrc() const override { return 0; }
    int PreferredSampleRate() const override { return 0; }

    AudioQueue& Queue() { return *queue_; }

private:
    bool Resample(const RTC::AudioFrame& source, int targetRate, size_t targetSamples, RTC::AudioFrame* target);

    std::atomic<double> volume_ {1.0};
    std::atomic<bool> muted_ {false};
    const AudioQueue::Clock clock_;
    std::unique_ptr<AudioQueue> queue_;
    RTC::AudioFrame scratch_;
    RTC::PushResampler resampler_;
};

} // namespace Halvoren::Stream
