/*
 * Mixes the usable 10 ms frames into one output frame. Combine filters its inputs, sets up the
 * output, then takes the simplest path that fits: silence, a straight copy, a clamped sum or a sum
 * scaled by the limiter. The limiter's gain_ carries over from one call to the next, so one
 * combiner should serve one continuous stream, in playing order.
 */
#include "rtc/audio/FrameCombiner.h"

#include "rtc/audio/AudioFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Halvoren::RTC {

namespace {

// How fast the limiter's gain returns to unity per 10 ms once the peaks are gone (about 0.5 s).
constexpr float kReleasePerFrame = 0.02f;

} // namespace

FrameCombiner::FrameCombiner(bool use_limiter) : useLimiter_(use_limiter) {}

void FrameCombiner::Combine(ArrayView<AudioFrame* const> mix_list, size_t number_of_channels, int sample_rate,
                            size_t number_of_streams, AudioFrame* audio_frame_for_mixing)
{
    (void)number_of_streams;
    const size_t frames = size_t(sample_rate / 100);
    AudioFrame* out = audio_frame_for_mixing;
    std::vector<const AudioFrame*> usable;
    for (const AudioFrame* frame : mix_list)
        if (frame && !frame->muted() && frame->sample_rate_hz() == sample_rate && frame->samples_per_channel() == frames
            && frame->num_channels() > 0)
            usable.push_back(frame);
    if (!out->UpdateFrame(usable.empty() ? 0 : usable.front()->timestamp_, nullptr, frames, sample_rate,
                          AudioFrame::kNormalSpeech, AudioFrame::kVadUnknown, number_of_channels))
        return;
    if (usable.empty())
        return; // stays muted: silence without touching the samples
    // A lone 16-bit frame cannot clip, so it needs no sum. While gain_ is still below 1 it goes
    // through the limiter instead, or the volume would jump.
    if (usable.size() == 1 && usable.front()->num_channels() == number_of_channels && gain_ >= 1.0f) {
        std::copy_n(usable.front()->data(), frames * number_of_channels, out->mutable_data());
        return;
    }

    // Summed in 32 bits, since two full-scale samples already overflow 16.
    std::vector<int32_t> sum(frames * number_of_channels, 0);
    int32_t peak = 0;
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < number_of_channels; ++c) {
            int32_t value = 0;
            for (const AudioFrame* frame : usable)
                value += RemixedSample(frame->data(), frame->num_channels(), f, c, number_of_channels);
            sum[f * number_of_channels + c] = value;
            peak = std::max(peak, std::abs(value));
        }

    int16_t* data = out->mutable_data();
    if (!useLimiter_) {
        for (size_t i = 0; i < sum.size(); ++i)
            data[i] = int16_t(std::clamp(sum[i], -32768, 32767));
        return;
    }
    // Ramp from the last frame's gain to this one's, so the change itself makes no click.
    const float wanted = peak > 32767 ? 32767.0f / float(peak) : 1.0f;
    // A peak of 65534 wants 0.5. If the next frame is quiet, wanted is 1 but target is only 0.52.
    const float target = std::min(wanted, std::min(1.0f, gain_ + kReleasePerFrame));
    for (size_t f = 0; f < frames; ++f) {
        // A falling gain applies from the first sample, as a ramp would let early peaks clip. A
        // rising one never passes wanted, so it cannot clip either.
        const float gain = wanted < gain_ ? target : gain_ + (target - gain_) * float(f + 1) / float(frames);
        for (size_t c = 0; c < number_of_channels; ++c) {
            const float value = float(sum[f * number_of_channels + c]) * gain;
            data[f * number_of_channels + c] = int16_t(std::clamp(std::lround(value), -32768L, 32767L));
        }
    }
    gain_ = target;
}

} // namespace Halvoren::RTC
