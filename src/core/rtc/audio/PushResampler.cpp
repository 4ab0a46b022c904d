/*
 * Converts 10 ms blocks between sample rates with libswresample, or copies them when the rates are
 * equal. InitializeIfNeeded must succeed first: it stores the rates and channel count that
 * Resample uses to check and size each block. A null context_ with a nonzero channels_ means plain
 * copying, while channels_ at 0 means not initialised.
 */
#include "rtc/audio/PushResampler.h"

#include "log/Logger.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <string>

namespace Halvoren::RTC {

namespace {
// With these limits a block has at most 3840 frames of 16 channels, 61440 values, so the casts to
// int below cannot overflow.
constexpr int kMaxRateHz = 384000;
constexpr size_t kMaxChannels = 16;
}

struct PushResampler::Context {
    ~Context() { swr_free(&swr); }
    SwrContext* swr = nullptr;
};

// Defaulted here rather than in the header, because unique_ptr needs the complete Context to
// destroy it.
PushResampler::PushResampler() = default;
PushResampler::~PushResampler() = default;

int PushResampler::InitializeIfNeeded(int src_sample_rate_hz, int dst_sample_rate_hz, size_t num_channels)
{
    if (src_sample_rate_hz == srcRate_ && dst_sample_rate_hz == dstRate_ && num_channels == channels_)
        return 0;
    // Cleared before the checks, so after a failure Resample returns -1 instead of running with
    // the old settings.
    context_.reset();
    srcRate_ = dstRate_ = 0;
    channels_ = 0;
    // Whole 10 ms blocks only: the rates must be multiples of 100 Hz.
    if (src_sample_rate_hz <= 0 || dst_sample_rate_hz <= 0 || src_sample_rate_hz > kMaxRateHz
        || dst_sample_rate_hz > kMaxRateHz || src_sample_rate_hz % 100 != 0 || dst_sample_rate_hz % 100 != 0
        || num_channels == 0 || num_channels > kMaxChannels) {
        LOG(Halvoren::Logger::Error, "PushResampler", "Cannot resample %s Hz to %s Hz with %s channels",
            std::to_string(src_sample_rate_hz).c_str(), std::to_string(dst_sample_rate_hz).c_str(),
            std::to_string(num_channels).c_str());
        return -1;
    }
    if (src_sample_rate_hz != dst_sample_rate_hz) {
        auto context = std::make_unique<Context>();
        AVChannelLayout layout;
        av_channel_layout_default(&layout, int(num_channels));
        // Both sides get the same layout and sample format, so only the rate changes.
        const int allocated = swr_alloc_set_opts2(&context->swr, &layout, AV_SAMPLE_FMT_S16, dst_sample_rate_hz, &layout,
                                                  AV_SAMPLE_FMT_S16, src_sample_rate_hz, 0, nullptr);
        av_channel_layout_uninit(&layout);
        if (allocated < 0 || swr_init(context->swr) < 0) {
            LOG(Halvoren::Logger::Error, "PushResampler", "%s", "libswresample refused the conversion");
            return -1;
        }
        // Installed only after swr_init succeeds; on the failure path the local pointer frees the
        // half-built context.
        context_ = std::move(context);
    }
    srcRate_ = src_sample_rate_hz;
    dstRate_ = dst_sample_rate_hz;
    channels_ = num_channels;
    return 0;
}

int PushResampler::Resample(ArrayView<const int16_t> src, ArrayView<int16_t> dst)
{
    if (channels_ == 0)
        return -1;
    const size_t srcFrames = size_t(srcRate_ / 100);
    const size_t dstFrames = size_t(dstRate_ / 100);
    // The source must match exactly, but the destination may be larger. For 44100 to 48000 Hz in
    // stereo that is 882 values in and at least 960 out.
    if (src.size() != srcFrames * channels_ || dst.size() < dstFrames * channels_)
        return -1;
    if (!context_) {
        std::copy(src.begin(), src.end(), dst.begin());
        return int(src.size());
    }
    const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(src.data())};
    uint8_t* out[] = {reinterpret_cast<uint8_t*>(dst.data())};
    // Interleaved audio is a single plane, hence one pointer each way. The counts are per channel,
    // not total values.
    const int got = swr_convert(context_->swr, out, int(dstFrames), in, int(srcFrames));
    if (got < 0)
        return -1;
    if (size_t(got) < dstFrames) {
        // Only while the filter fills: pad the front so every block keeps its length.
        const size_t missing = (dstFrames - size_t(got)) * channels_;
        // With 464 of 480 stereo frames, 928 values move to the end and the first 32 become zero.
        // The ranges overlap, so the copy must run from the back.
        std::move_backward(dst.begin(), dst.begin() + size_t(got) * channels_, dst.begin() + dstFrames * channels_);
        std::fill(dst.begin(), dst.begin() + missing, int16_t(0));
    }
    return int(dstFrames * channels_);
}

} // namespace Halvoren::RTC
