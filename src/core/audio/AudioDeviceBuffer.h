#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Halvoren::Stream {

// Between the output device and the room's mix: each 10 ms request fills the play buffer that
// the device's copy worker then takes.
// Threads: RequestPlayoutData, GetPlayoutData and GetPlayoutDataMapped on the device's copy
// worker (the play buffer is only touched there); rate and channels are atomics set by the device
// and module; statsMutex_ guards the statistics.
class AudioDeviceBuffer {
public:
    AudioDeviceBuffer();
    ~AudioDeviceBuffer();

    void StartPlayout();
    void StopPlayout();
    bool Playing() const { return playing_.load(); }

    int32_t SetPlayoutSampleRate(uint32_t rate);
    int32_t SetPlayoutChannels(size_t channels);
    uint32_t PlayoutSampleRate() const { return playoutSampleRate_.load(); }
    size_t PlayoutChannels() const { return playoutChannels_.load(); }

    // Fills the play buffer with the next samplesPerChannel frames; the frames per channel of 10 ms,
    // or 0 when nothing new was produced.
    int32_t RequestPlayoutData(size_t samplesPerChannel);
    int32_t GetPlayoutData(int16_t* destination);
    int32_t GetPlayoutDataMapped(int16_t* destination, const int* channelMap);

private:
    std::atomic<uint32_t> playoutSampleRate_{0};
    std::atomic<size_t> playoutChannels_{0};
    std::atomic<bool> playing_{false};
    std::vector<int16_t> playBuffer_;
};

} // namespace Halvoren::Stream
