#pragma once

#include "audio/AudioDeviceBuffer.h"
#include "rtc/pc/MediaTracks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

namespace Halvoren::Test {

// Interleaved 16-bit sine tones, channel c at frequencies[c], from frame firstFrame of the signal on,
// so that consecutive blocks join without a step.
inline std::vector<int16_t> Tones(int rate, const std::vector<double>& frequencies, double amplitude,
                                  size_t firstFrame, size_t frames)
{
    const size_t channels = frequencies.size();
    std::vector<int16_t> samples(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < channels; ++c)
            samples[f * channels + c] =
                int16_t(amplitude * std::sin(2 * std::numbers::pi * frequencies[c] * double(firstFrame + f) / rate));
    return samples;
}

// The same tone on every channel.
inline std::vector<int16_t> Tone(int rate, size_t channels, double hz, double amplitude, size_t firstFrame,
                                 size_t frames)
{
    return Tones(rate, std::vector<double>(channels, hz), amplitude, firstFrame, frames);
}

// Feeds sine tones into an audio source in 10 ms blocks at 48 kHz, in real time, while it lives:
// channel c sounds at frequencies[c] (a surround source gives each channel its own).
class ToneSender {
public:
    ToneSender(RTC::scoped_refptr<RTC::AudioSource> source, std::vector<double> frequencies, double amplitude)
        : thread_([this, source, frequencies = std::move(frequencies), amplitude] {
              for (size_t n = 0; running_; ++n) {
                  const auto block = Tones(48000, frequencies, amplitude, n * 480, 480);
                  source->OnData(block.data(), 16, 48000, frequencies.size(), 480);
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    // With more than one channel, each sounds channelStep Hz above the one before it.
    ToneSender(RTC::scoped_refptr<RTC::AudioSource> source, double frequency, double amplitude, size_t channels = 1,
               double channelStep = 0)
        : ToneSender(std::move(source), Ladder(frequency, channels, channelStep), amplitude)
    {
    }
    ~ToneSender()
    {
        running_ = false;
        thread_.join();
    }

private:
    static std::vector<double> Ladder(double frequency, size_t channels, double step)
    {
        std::vector<double> frequencies;
        for (size_t c = 0; c < channels; ++c)
            frequencies.push_back(frequency + step * double(c));
        return frequencies;
    }

    std::atomic<bool> running_ {true};
    std::thread thread_;
};

struct ToneMeasure {
    double frequency;
    double rms;
};

// Pitch by zero crossings and level of one channel of interleaved 48 kHz audio, over the blocks that
// carry sound (a busy machine may leave some silent).
inline ToneMeasure MeasureTone(const std::vector<int16_t>& samples, size_t channels, size_t channel, size_t blockFrames)
{
    size_t crossings = 0, intervals = 0, frames = 0;
    double energy = 0;
    int previous = 0;
    bool continuous = false; // the previous block sounded too
    for (size_t block = 0; (block + 1) * blockFrames * channels <= samples.size(); ++block) {
        const int16_t* data = samples.data() + block * blockFrames * channels;
        int peak = 0;
        for (size_t f = 0; f < blockFrames; ++f)
            peak = std::max(peak, std::abs(int(data[f * channels + channel])));
        if (peak < 500) {
            continuous = false;
            continue;
        }
        for (size_t f = 0; f < blockFrames; ++f) {
            const int16_t value = data[f * channels + channel];
            energy += double(value) * value;
            if (continuous) {
                crossings += (previous < 0) != (value < 0);
                ++intervals;
            }
            previous = value;
            continuous = true;
        }
        frames += blockFrames;
    }
    if (intervals == 0)
        return {0, 0};
    return {double(crossings) / 2 / (double(intervals) / 48000), std::sqrt(energy / double(frames))};
}

// Pulls 10 ms blocks of 48 kHz stereo from a playout device buffer every 10 ms, as the sound server
// would, and returns what it got interleaved. The buffer must be set to 48 kHz stereo.
inline std::vector<int16_t> PullPlayout(Stream::AudioDeviceBuffer& buffer, int blocks)
{
    std::vector<int16_t> out;
    std::vector<int16_t> block(960);
    for (int i = 0; i < blocks; ++i) {
        if (buffer.RequestPlayoutData(480) == 480 && buffer.GetPlayoutData(block.data()) == 480)
            out.insert(out.end(), block.begin(), block.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return out;
}

} // namespace Halvoren::Test
