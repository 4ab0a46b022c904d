#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/AudioProcessing.h"
#include "rtc/base/ScopedRefptr.h"

namespace Halvoren::RTC {
class AudioFrame;
class AudioTransport;
}

namespace Halvoren::Stream {

// Between the output device and the room: each 10 ms request pulls WebRTC's mix, adds up to ten
// extra sources (local playback of outgoing streams), hands the result to the audio processing
// module as its reverse stream and leaves it in the play buffer for the device's copy worker.
// Threads: RequestPlayoutData, GetPlayoutData and GetPlayoutDataMapped on the device's copy worker
// (only it touches the play buffer); AddSource and RemoveSource on any thread; RegisterAudioCallback
// wherever WebRTC calls it; the statistics on the timer thread. transportMutex_ guards the transport
// for a whole request, sourcesMutex_ the sources and the mixing scratch, statsMutex_ the statistics;
// lock order: transport, sources, statistics. Rate and channels are atomics.
class AudioDeviceBuffer {
public:
    explicit AudioDeviceBuffer(RTC::scoped_refptr<RTC::AudioProcessing> audioProcessor);
    ~AudioDeviceBuffer();
    AudioDeviceBuffer(const AudioDeviceBuffer&) = delete;
    AudioDeviceBuffer& operator=(const AudioDeviceBuffer&) = delete;

    int32_t RegisterAudioCallback(RTC::AudioTransport* audioCallback);
    void StartPlayout();
    void StopPlayout();

    int32_t SetPlayoutSampleRate(uint32_t rate);
    int32_t SetPlayoutChannels(size_t channels);
    uint32_t PlayoutSampleRate() const { return playoutSampleRate_.load(); }
    size_t PlayoutChannels() const { return playoutChannels_.load(); }

    // Fills the play buffer with the next samplesPerChannel frames; the frames per channel of 10 ms,
    // or 0 when there is no transport to pull from.
    int32_t RequestPlayoutData(size_t samplesPerChannel);
    int32_t GetPlayoutData(int16_t* destination);
    int32_t GetPlayoutDataMapped(int16_t* destination, const int* channelMap);

    void AddSource(RTC::AudioMixer::Source* source);
    void RemoveSource(RTC::AudioMixer::Source* source);
    size_t SourceCount();

    void StartPeriodicLogging();
    void StopPeriodicLogging();

    static constexpr size_t kMaxMixedSources = 10;

private:
    struct SourceEntry;
    struct Statistics {
        uint64_t callbacks = 0;
        uint64_t samples = 0;
        int16_t maxLevel = 0;
    };
    enum class LogState { Start, Stop, Active };

    // Adds the sources' frames to the transport frame into outputFrame_.
    void MixSources(int sampleRate, size_t channels, size_t samplesPerChannel);
    void LogStats(LogState state);
    void PostTimerTask(std::function<void()> task, int delayMs);
    void TimerLoop();

    std::atomic<uint32_t> playoutSampleRate_{0};
    std::atomic<size_t> playoutChannels_{0};
    std::atomic<bool> playing_{false};
    std::vector<int16_t> playBuffer_;
    uint16_t playStatsCounter_ = 0;

    std::mutex transportMutex_;
    RTC::AudioTransport* audioTransport_ = nullptr;

    std::mutex sourcesMutex_;
    std::vector<std::unique_ptr<SourceEntry>> sources_;
    std::unique_ptr<RTC::AudioFrame> transportFrame_;
    std::unique_ptr<RTC::AudioFrame> outputFrame_;

    std::mutex statsMutex_;
    Statistics stats_;

    // Timer thread state: only the timer thread touches these after construction.
    Statistics lastStats_;
    bool logEnabled_ = false;
    int reportCount_ = 0;
    int64_t lastLogMs_ = 0;
    std::atomic<int64_t> playStartMs_{0};

    RTC::scoped_refptr<RTC::AudioProcessing> audioProcessor_;

    // The timer queue: delayed tasks run in due order on timerThread_; timerMutex_ guards the queue.
    struct TimerTask {
        int64_t dueMs;
        std::function<void()> task;
    };
    std::mutex timerMutex_;
    std::condition_variable timerWake_;
    std::deque<TimerTask> timerTasks_;
    bool timerStopping_ = false;
    std::thread timerThread_;
};

} // namespace Halvoren::Stream
