#pragma once

#include "rtc/base/ArrayView.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Halvoren::RTC {

// Resamples 10 ms blocks of interleaved 16-bit audio from one fixed rate to another, keeping the
// filter state between blocks so the output has no seams. Backed by libswresample. Thread: one
// caller at a time.
class PushResampler {
public:
    PushResampler();
    ~PushResampler();
    PushResampler(const PushResampler&) = delete;
    PushResampler& operator=(const PushResampler&) = delete;

    // Sets the rates and channels, keeping the state when they are unchanged. 0, or -1 for rates or a
    // channel count that cannot be resampled.
    int InitializeIfNeeded(int src_sample_rate_hz, int dst_sample_rate_hz, size_t num_channels);

    // src holds 10 ms at the source rate; dst receives 10 ms at the destination rate (the first
    // blocks start with the filter's delay as silence). Samples written (all channels), or -1 when
    // the sizes do not match the initialised rates.
    int Resample(ArrayView<const int16_t> src, ArrayView<int16_t> dst);

private:
    struct Context;
    std::unique_ptr<Context> context_;
    int srcRate_ = 0;
    int dstRate_ = 0;
    size_t channels_ = 0;
};

} // namespace Halvoren::RTC
