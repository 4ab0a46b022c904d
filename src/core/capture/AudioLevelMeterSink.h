#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rtc/pc/MediaStreamInterface.h"

namespace Halvoren::Stream {

// Measures the level of each channel of the audio it is given and tells its subscribers the mean of
// the block levels (in dB) every 100 ms, from a notifier thread of its own; no call for a period
// without audio. OnData on the track's audio thread. levelsMutex_ guards the sums and the count;
// callbacksMutex_ the subscribers, who are called with both held and must not subscribe or
// unsubscribe from inside the call.
class AudioLevelMeterSink : public RTC::AudioTrackSinkInterface {
public:
    using Callback = std::function<void(const std::vector<double>& levels, double minGainDB, double maxGainDB)>;

    AudioLevelMeterSink();
    ~AudioLevelMeterSink() override;

    void AddCallback(const std::string& subscriberId, Callback callback);
    // The number of callbacks left.
    int RemoveCallback(const std::string& subscriberId);

    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames) override;
    void OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                std::optional<int64_t> captureTimestampMs) override;

    // The level of one channel of interleaved 16-bit samples, in dB against a full-scale sine.
    static double ChannelLevel(const int16_t* samples, size_t channels, size_t channel, size_t frames);

private:
    void Notify();

    std::mutex callbacksMutex_;
    std::map<std::string, Callback> callbacks_;
    std::mutex levelsMutex_;
    std::condition_variable levelsChanged_;
    std::atomic<bool> running_ {true};
    std::vector<double> sums_;
    int blocks_ = 0;
    std::thread notifier_;
};

} // namespace Halvoren::Stream
