/*
 * Collects a 10 ms frame from each registered source and hands the audible ones to the combiner.
 * Every mix first picks a common rate from the current sources, then asks each of them for audio
 * at that rate. One mutex covers the source list and the whole mix, so sources are called with it
 * held and must not call back into this mixer.
 */
#include "rtc/audio/AudioMixerImpl.h"

#include "log/Logger.h"
#include "rtc/audio/AudioFrame.h"
#include "rtc/base/RefCountedObject.h"

#include <algorithm>

namespace Halvoren::RTC {

namespace {
constexpr int kNativeRates[] = {8000, 16000, 32000, 48000};
constexpr int kDefaultRateHz = 48000;
}

struct AudioMixerImpl::SourceStatus {
    // Not owned: removal drops this entry, not the source itself.
    Source* source;
    // Kept between mixes so that the large sample array is not allocated for each one.
    AudioFrame frame;
};

scoped_refptr<AudioMixerImpl> AudioMixerImpl::Create(bool use_limiter)
{
    return scoped_refptr<AudioMixerImpl>(new RefCountedObject<AudioMixerImpl>(use_limiter));
}

AudioMixerImpl::AudioMixerImpl(bool use_limiter) : combiner_(use_limiter) {}

AudioMixerImpl::~AudioMixerImpl() = default;

bool AudioMixerImpl::AddSource(Source* audio_source)
{
    if (!audio_source)
        return false;
    std::lock_guard lock(mutex_);
    if (std::any_of(sources_.begin(), sources_.end(), [&](const auto& s) { return s->source == audio_source; })) {
        LOG(Halvoren::Logger::Warning, "AudioMixer", "%s", "Source added twice");
        return false;
    }
    sources_.push_back(std::make_unique<SourceStatus>());
    sources_.back()->source = audio_source;
    return true;
}

void AudioMixerImpl::RemoveSource(Source* audio_source)
{
    std::lock_guard lock(mutex_);
    std::erase_if(sources_, [&](const auto& s) { return s->source == audio_source; });
}

int AudioMixerImpl::OutputRateHz()
{
    std::lock_guard lock(mutex_);
    return OutputRateLocked();
}

// Expects mutex_ to be held; Mix uses this form because locking a std::mutex twice on one thread
// is not allowed.
int AudioMixerImpl::OutputRateLocked() const
{
    if (sources_.empty())
        return kDefaultRateHz;
    int wanted = 0;
    for (const auto& status : sources_)
        wanted = std::max(wanted, status->source->PreferredSampleRate());
    // Relies on the rates being in ascending order. Preferences of 16000 and 44100 give 48000; a
    // preference of 96000 matches none and falls through to the highest, 48000.
    for (int rate : kNativeRates)
        if (rate >= wanted)
            return rate;
    return kNativeRates[std::size(kNativeRates) - 1];
}

void AudioMixerImpl::Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing)
{
    std::lock_guard lock(mutex_);
    const int rate = OutputRateLocked();
    std::vector<AudioFrame*> mixList;
    mixList.reserve(sources_.size());
    for (const auto& status : sources_) {
        // Clears what the previous mix left, so a source that fills in only part of the frame does
        // not inherit old values.
        status->frame.Reset();
        if (status->source->GetAudioFrameWithInfo(rate, &status->frame) == Source::AudioFrameInfo::kNormal)
            mixList.push_back(&status->frame);
    }
    // Muted and failed sources are missing from mixList but still counted in sources_.size(). The
    // listed pointers stay valid because the lock keeps the entries alive until this returns.
    combiner_.Combine(mixList, number_of_channels, rate, sources_.size(), audio_frame_for_mixing);
}

} // namespace Halvoren::RTC
