#pragma once

#include "rtc/base/ArrayView.h"

#include <cstddef>
#include <cstdint>

namespace Halvoren::RTC {

class AudioFrame;

// One sample of interleaved audio as heard on an output of another channel count: mono feeds every
// channel, any layout averages into mono, otherwise channel by channel with silence for the rest.
inline int32_t RemixedSample(const int16_t* data, size_t inChannels, size_t frame, size_t outChannel,
                             size_t outChannels)
{
    if (inChannels == outChannels)
        return data[frame * inChannels + outChannel];
    if (inChannels == 1)
        return data[frame];
    if (outChannels == 1) {
        int32_t sum = 0;
        for (size_t c = 0; c < inChannels; ++c)
            sum += data[frame * inChannels + c];
        return sum / int32_t(inChannels);
    }
    return outChannel < inChannels ? data[frame * inChannels + outChannel] : 0;
}

// Sums 10 ms frames of one rate into one output frame of the asked channel count, remixing frames of
// other channel counts (RemixedSample). With the limiter, a sum that would clip is scaled down at once and the gain
// comes back gradually, so loud moments do not turn into distortion. Thread: one caller at a time
// (the mixer's lock).
class FrameCombiner {
public:
    explicit FrameCombiner(bool use_limiter);

    void Combine(ArrayView<AudioFrame* const> mix_list, size_t number_of_channels, int sample_rate,
                 size_t number_of_streams, AudioFrame* audio_frame_for_mixing);

private:
    const bool useLimiter_;
    float gain_ = 1.0f;
};

} // namespace Halvoren::RTC
