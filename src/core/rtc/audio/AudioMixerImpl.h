#pragma once

#include "rtc/audio/AudioMixer.h"
#include "rtc/audio/FrameCombiner.h"
#include "rtc/base/ScopedRefptr.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Halvoren::RTC {

// Mixes every source that has audio into one 10 ms frame. The mix runs at the lowest of 8, 16, 32
// and 48 kHz that serves every source's preferred rate, so no source loses bandwidth; sources
// resample to it themselves. Thread: Mix on the audio device thread; AddSource and RemoveSource on
// any thread. mutex_ guards sources_ and the combiner: a source removed while a mix runs waits for
// it, so it is never called after RemoveSource returns.
class AudioMixerImpl : public AudioMixer {
public:
    static scoped_refptr<AudioMixerImpl> Create(bool use_limiter = true);

    bool AddSource(Source* audio_source) override;
    void RemoveSource(Source* audio_source) override;
    void Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing) override;

    // The rate of the next mix for the current sources.
    int OutputRateHz();

protected:
    explicit AudioMixerImpl(bool use_limiter);
    ~AudioMixerImpl() override;

private:
    struct SourceStatus;
    int OutputRateLocked() const;

    std::mutex mutex_;
    std::vector<std::unique_ptr<SourceStatus>> sources_;
    FrameCombiner combiner_;
};

} // namespace Halvoren::RTC
