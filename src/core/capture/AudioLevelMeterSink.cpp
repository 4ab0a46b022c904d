#include "capture/AudioLevelMeterSink.h"

#include <cmath>

#include "audio/AudioUtils.h"

namespace Halvoren::Stream {

namespace {
// The RMS of a full-scale 16-bit sine (32767 / sqrt(2)): such a sine reads 0 dB.
constexpr double kFullScaleSineRMS = 23169.76789919031;
constexpr auto kPeriod = std::chrono::milliseconds(100);
} // namespace

AudioLevelMeterSink::AudioLevelMeterSink() : notifier_([this] { Notify(); }) {}

AudioLevelMeterSink::~AudioLevelMeterSink()
{
    {
        std::lock_guard lock(levelsMutex_);
        running_ = false;
    }
    levelsChanged_.notify_all();
    notifier_.join();
    std::lock_guard lock(callbacksMutex_);
    callbacks_.clear();
}

void AudioLevelMeterSink::AddCallback(const std::string& subscriberId, Callback callback)
{
    std::lock_guard lock(callbacksMutex_);
    callbacks_[subscriberId] = std::move(callback);
}

int AudioLevelMeterSink::RemoveCallback(const std::string& subscriberId)
{
    std::lock_guard lock(callbacksMutex_);
    callbacks_.erase(subscriberId);
    return static_cast<int>(callbacks_.size());
}

double AudioLevelMeterSink::ChannelLevel(const int16_t* samples, size_t channels, size_t channel, size_t frames)
{
    double sum = 0;
    for (size_t f = 0; f < frames; ++f) {
        const double sample = samples[f * channels + channel];
        sum += sample * sample;
    }
    if (sum == 0 || frames == 0)
        return AudioUtils::GetMinGainDB();
    return 20.0 * std::log10(std::sqrt(sum / double(frames)) / kFullScaleSineRMS);
}

void AudioLevelMeterSink::OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames)
{
    OnData(data, bitsPerSample, sampleRate, channels, frames, std::nullopt);
}

void AudioLevelMeterSink::OnData(const void* data, int bitsPerSample, int, size_t channels, size_t frames,
                                 std::optional<int64_t>)
{
    if (bitsPerSample != 16 || !data || channels == 0)
        return;
    const auto* samples = static_cast<const int16_t*>(data);
    std::vector<double> levels(channels);
    for (size_t c = 0; c < channels; ++c)
        levels[c] = ChannelLevel(samples, channels, c, frames);
    std::lock_guard lock(levelsMutex_);
    if (sums_.size() != channels) {
        sums_.assign(channels, 0.0);
        blocks_ = 0;
    }
    for (size_t c = 0; c < channels; ++c)
        sums_[c] += levels[c];
    ++blocks_;
}

void AudioLevelMeterSink::Notify()
{
    std::unique_lock lock(levelsMutex_);
    while (running_) {
        if (blocks_ > 0) {
            std::vector<double> averages(sums_.size());
            for (size_t c = 0; c < sums_.size(); ++c)
                averages[c] = sums_[c] / blocks_;
            sums_.assign(sums_.size(), 0.0);
            blocks_ = 0;
            std::lock_guard callbacksLock(callbacksMutex_);
            for (const auto& [id, callback] : callbacks_)
                if (callback)
                    callback(averages, AudioUtils::GetMinGainDB(), AudioUtils::GetMaxGainDB());
        }
        levelsChanged_.wait_for(lock, kPeriod, [this] { return !running_; });
    }
}

} // namespace Halvoren::Stream
