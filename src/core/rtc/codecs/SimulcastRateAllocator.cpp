/*
 * Turns one total bitrate into a rate for each simulcast stream and temporal layer. Allocate caps
 * the total at the codec's maximum, fills the streams from the lowest active one up, then passes
 * each stream's rate through SplitTemporalLayers into a VideoBitrateAllocation. Codec rates are in
 * kbit/s and are multiplied by 1000, as the arithmetic is in bit/s. The set of streams that ran
 * last time is kept between calls, so a result can depend on the calls before it.
 */
#include "rtc/codecs/SimulcastRateAllocator.h"

#include <algorithm>
#include <array>

namespace Halvoren::RTC {

namespace {
constexpr double kHysteresisFactor = 1.2;
// Indexed by layer count minus one, then by temporal id. The fractions of a row add up to 1, and
// the zeros only fill it.
constexpr std::array<std::array<float, 4>, 4> kLayerFractions {{
    {1.0f, 0, 0, 0},
    {0.6f, 0.4f, 0, 0},
    {0.4f, 0.2f, 0.4f, 0},
    {0.25f, 0.15f, 0.2f, 0.4f},
}};
} // namespace

SimulcastRateAllocator::SimulcastRateAllocator(const VideoCodec& codec)
    : codec_(codec), streamEnabled_(kMaxSimulcastStreams, false)
{
}

float SimulcastRateAllocator::GetTemporalRateAllocation(int num_layers, int temporal_id)
{
    if (num_layers < 1 || num_layers > 4 || temporal_id < 0 || temporal_id >= num_layers)
        return 0;
    return kLayerFractions[size_t(num_layers - 1)][size_t(temporal_id)];
}

std::vector<uint32_t> SimulcastRateAllocator::SplitTemporalLayers(uint32_t total_bps, int num_layers)
{
    num_layers = std::clamp(num_layers, 1, 4);
    std::vector<uint32_t> rates;
    uint32_t given = 0;
    for (int t = 0; t + 1 < num_layers; ++t) {
        const auto rate = uint32_t(double(total_bps) * GetTemporalRateAllocation(num_layers, t));
        rates.push_back(rate);
        given += rate;
    }
    // The last layer takes the remainder instead of its own fraction, so truncation loses nothing:
    // 100001 bps over three layers gives 40000, 20000 and 40001.
    rates.push_back(total_bps - given);
    return rates;
}

int SimulcastRateAllocator::TemporalLayers(size_t stream) const
{
    int layers = 0;
    if (codec_.numberOfSimulcastStreams > 1) {
        layers = codec_.simulcastStream[stream].numberOfTemporalLayers;
    } else if (codec_.GetScalabilityMode()) {
        layers = ScalabilityModeToNumTemporalLayers(*codec_.GetScalabilityMode());
    } else {
        switch (codec_.codecType) {
        case kVideoCodecVP8: layers = codec_.VP8().numberOfTemporalLayers; break;
        case kVideoCodecVP9: layers = codec_.VP9().numberOfTemporalLayers; break;
        case kVideoCodecH264: layers = codec_.H264().numberOfTemporalLayers; break;
        default: layers = codec_.simulcastStream[0].numberOfTemporalLayers; break;
        }
    }
    // A configured count of 0 becomes one layer.
    return std::clamp(layers, 1, int(kMaxTemporalStreams));
}

VideoBitrateAllocation SimulcastRateAllocator::Allocate(VideoBitrateAllocationParameters parameters)
{
    VideoBitrateAllocation allocation;
    int64_t total = std::max<int64_t>(0, parameters.total_bitrate.bps());
    if (codec_.maxBitrate > 0)
        total = std::min<int64_t>(total, int64_t(codec_.maxBitrate) * 1000);
    std::vector<uint32_t> streamRates(kMaxSimulcastStreams, 0);
    const size_t streams = std::min<size_t>(codec_.numberOfSimulcastStreams, kMaxSimulcastStreams);
    if (streams <= 1) {
        const bool active = codec_.active && (streams == 0 || codec_.simulcastStream[0].active);
        if (!active || total == 0)
            return allocation;
        // The minimum lifts any nonzero total, even above the estimate. The maximum is applied
        // again afterwards so that it wins if the two conflict.
        total = std::max<int64_t>(total, int64_t(codec_.minBitrate) * 1000);
        if (codec_.maxBitrate > 0)
            total = std::min<int64_t>(total, int64_t(codec_.maxBitrate) * 1000);
        streamRates[0] = uint32_t(total);
    } else if (total > 0) {
        size_t first = 0;
        while (first < streams && !codec_.simulcastStream[first].active)
            ++first;
        if (first == streams)
            return allocation;
        int64_t left = total;
        const auto& lowest = codec_.simulcastStream[first];
        if (left < int64_t(lowest.minBitrate) * 1000) {
            // Below every stream's minimum the lowest one still sends, at its minimum.
            std::fill(streamEnabled_.begin(), streamEnabled_.end(), false);
            streamEnabled_[first] = true;
            streamRates[first] = lowest.minBitrate * 1000;
        } else {
            size_t top = first;
            std::vector<bool> enabled(kMaxSimulcastStreams, false);
            // With min/target/max of 30/150/200, 150/500/700 and 600/2500/2500 kbit/s and a total
            // of 1000 on the first call, the first stream gets 150, the second 500, and the third
            // does not start, as the 350 left is below 600. The second then rises to its maximum
            // of 700, and 150 stays unspent.
            for (size_t i = first; i < streams; ++i) {
                const auto& stream = codec_.simulcastStream[i];
                if (!stream.active)
                    continue;
                int64_t minimum = int64_t(stream.minBitrate) * 1000;
                const int64_t target = int64_t(stream.targetBitrate) * 1000;
                // For a stream that was off, a minimum of 600 kbit/s becomes 720, but the raised
                // value is capped at the target. The first allocation has no earlier state to
                // compare with and skips this.
                if (!firstAllocation_ && !streamEnabled_[i])
                    minimum = std::min(int64_t(double(minimum) * kHysteresisFactor), target);
                // Stopping here instead of skipping keeps a higher stream from starting above one
                // that did not fit.
                if (left < minimum)
                    break;
                top = i;
                enabled[i] = true;
                const int64_t rate = std::min(target, left);
                streamRates[i] = uint32_t(rate);
                left -= rate;
            }
            if (left > 0) {
                const int64_t maximum = int64_t(codec_.simulcastStream[top].maxBitrate) * 1000;
                streamRates[top] += uint32_t(std::clamp<int64_t>(maximum - streamRates[top], 0, left));
            }
            streamEnabled_ = enabled;
        }
        firstAllocation_ = false;
    }
    for (size_t i = 0; i < kMaxSimulcastStreams; ++i) {
        // Streams at zero are left unset, so HasBitrate stays false for them.
        if (streamRates[i] == 0)
            continue;
        const auto layers = SplitTemporalLayers(streamRates[i], TemporalLayers(i));
        for (size_t t = 0; t < layers.size(); ++t)
            allocation.SetBitrate(i, t, layers[t]);
    }
    return allocation;
}

} // namespace Halvoren::RTC
