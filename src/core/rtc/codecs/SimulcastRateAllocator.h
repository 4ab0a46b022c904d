#pragma once

// Units.h compares with <=> without including <compare>.
#include <compare>

#include "rtc/base/Units.h"
#include "rtc/codecs/VideoBitrateAllocation.h"
#include "rtc/codecs/VideoCodec.h"

#include <vector>

namespace Halvoren::RTC {

struct VideoBitrateAllocationParameters {
    VideoBitrateAllocationParameters(DataRate total_bitrate, double framerate)
        : total_bitrate(total_bitrate), framerate(framerate)
    {
    }
    DataRate total_bitrate;
    double framerate = 0;
};

// Splits the sender's estimate over the simulcast streams of a codec and each stream over its temporal
// layers. Streams are filled in order up to their target rate, a stream starts only when its minimum
// fits (a stream that was off needs 20 % more, so it does not flap at the edge), and what is left goes
// to the highest started stream up to its maximum. Thread: the sender's, one call at a time.
class SimulcastRateAllocator {
public:
    explicit SimulcastRateAllocator(const VideoCodec& codec);

    VideoBitrateAllocation Allocate(VideoBitrateAllocationParameters parameters);

    // Fraction of a stream's rate that temporal layer temporal_id gets, the base layer heavier:
    // 60/40 for two layers, 40/20/40 for three, 25/15/20/40 for four.
    static float GetTemporalRateAllocation(int num_layers, int temporal_id);
    // The rates of the layers; they add up to total exactly.
    static std::vector<uint32_t> SplitTemporalLayers(uint32_t total_bps, int num_layers);

private:
    int TemporalLayers(size_t stream) const;

    const VideoCodec codec_;
    std::vector<bool> streamEnabled_;
    bool firstAllocation_ = true;
};

} // namespace Halvoren::RTC
