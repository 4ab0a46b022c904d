#include "capture/AudioPlaybackSink.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rtc/base/TimeUtils.h"

namespace Halvoren::Stream {

namespace {
constexpr int kServedPerCheck = 10;
constexpr int64_t kLatencyLimitMs = 46;
} // namespace

AudioPlaybackSink::AudioQueue::AudioQueue(Clock clock) : clock_(clock ? std::move(clock) : Clock(RTC::TimeMillis)) {}

void AudioPlaybackSink::AudioQueue::Add10msChunk(const int16_t* data, int bitsPerSample, int sampleRate,
                                                 size_t channels, size_t frames, int64_t timestampMs)
{
    if (!data || channels == 0 || frames == 0 || bitsPerSample != 16 || sampleRate <= 0)
        return;
    std::lock_guard lock(mutex_);
    const int64_t now = clock_();
    int64_t enqueueTime;
    // Blocks that share one capture time (a source that stamps a whole burst alike) are spread
    // 10 ms apart, so their waits are measured as if they had come one by one.
    if (timestampMs == -1 || timestampMs != lastCaptureTimestamp_) {
        baseTime_ = now;
        blocksSinceBase_ = 0;
        enqueueTime = now;
    } else {
        enqueueTime = baseTime_ + 10 * (blocksSinceBase_ + 1);
        ++blocksSinceBase_;
    }
    entries_.push_back({std::vector<int16_t>(data, data + channels * frames), sampleRate, channels, frames, enqueueTime});
    lastCaptureTimestamp_ = timestampMs;
}

bool AudioPlaybackSink::AudioQueue::Get10msChunk(RTC::AudioFrame& out)
{
    std::lock_guard lock(mutex_);
    if (entries_.empty())
        return false;
    if (blocksServed_ >= kServedPerCheck) {
        blocksServed_ = 0;
        const int64_t average = latencySamples_ > 0 ? std::llround(latencySum_ / latencySamples_) : 0;
        if (average >= kLatencyLimitMs) {
            latencySum_ = 0;
            latencySamples_ = 0;
            const size_t drop = std::min<size_t>(size_t(average / 10), entries_.size());
            entries_.erase(entries_.begin(), entries_.begin() + long(drop));
            if (entries_.empty())
                return false;
        }
    }
    const Entry& entry = entries_.front();
    latencySum_ += double(clock_() - entry.enqueueTime);
    latencySamples_ += 1;
    ++blocksServed_;
    const size_t samplesPerChannel = size_t(entry.sampleRate / 100);
    const bool fits = entry.frames >= samplesPerChannel &&
                      samplesPerChannel * entry.channels <= RTC::AudioFrame::kMaxDataSizeSamples;
    if (fits)
        out.UpdateFrame(0, entry.samples.data(), samplesPerChannel, entry.sampleRate, RTC::AudioFrame::kUndefined,
                        RTC::AudioFrame::kVadUnknown, entry.channels);
    entries_.pop_front();
    return fits;
}

size_t AudioPlaybackSink::AudioQueue::Size()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

AudioPlaybackSink::AudioPlaybackSink(AudioQueue::Clock clock)
    : clock_(clock ? clock : AudioQueue::Clock(RTC::TimeMillis)), queue_(std::make_unique<AudioQueue>(clock_))
{
}

AudioPlaybackSink::~AudioPlaybackSink() = default;

void AudioPlaybackSink::OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames)
{
    OnData(data, bitsPerSample, sampleRate, channels, frames, std::nullopt);
}

void AudioPlaybackSink::OnData(const void* data, int bitsPerSample, int sampleRate, size_t channels, size_t frames,
                               std::optional<int64_t> captureTimestampMs)
{
    if (muted_)
        return;
    queue_->Add10msChunk(static_cast<const int16_t*>(data), bitsPerSample, sampleRate, channels, frames,
                         captureTimestampMs.value_or(clock_()));
}

RTC::AudioMixer::Source::AudioFrameInfo AudioPlaybackSink::GetAudioFrameWithInfo(int sampleRate, RTC::AudioFrame* frame)
{
    if (!frame || sampleRate <= 0 || !queue_->Get10msChunk(scratch_))
        return AudioFrameInfo::kMuted;
    const size_t samples = size_t(sampleRate / 100);
    if (!Resample(scratch_, sampleRate, samples, frame))
        return AudioFrameInfo::kMuted;
    const double volume = volume_;
    if (volume != 1.0) {
        int16_t* data = frame->mutable_data();
        for (size_t i = 0; i < samples * frame->num_channels(); ++i)
            data[i] = static_cast<int16_t>(std::clamp(std::lround(data[i] * volume), -32768L, 32767L));
    }
    return AudioFrameInfo::kNormal;
}

bool AudioPlaybackSink::Resample(const RTC::AudioFrame& source, int targetRate, size_t targetSamples,
                                 RTC::AudioFrame* target)
{
    const size_t channels = source.num_channels();
    if (channels == 0 || targetSamples * channels > RTC::AudioFrame::kMaxDataSizeSamples)
        return false;
    target->UpdateFrame(0, nullptr, targetSamples, targetRate, RTC::AudioFrame::kUndefined,
                        RTC::AudioFrame::kVadUnknown, channels);
    int16_t* out = target->mutable_data();
    if (source.sample_rate_hz() == targetRate) {
        std::memcpy(out, source.data(), targetSamples * channels * sizeof(int16_t));
        return true;
    }
    if (resampler_.InitializeIfNeeded(source.sample_rate_hz(), targetRate, channels) != 0)
        return false;
    return resampler_.Resample({source.data(), source.samples_per_channel() * channels},
                               {out, targetSamples * channels}) >= 0;
}

} // namespace Halvoren::Stream
