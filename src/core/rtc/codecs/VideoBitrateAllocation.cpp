/*
 * Keeps a table of optional bitrates by spatial and temporal layer, together with their running
 * total. SetBitrate is the one writer and keeps the total equal to the sum of the cells that are
 * set. Lookups by index go through HasBitrate, so an index out of range reads as unset or 0. A
 * cell set to 0 differs from one never set, which matters for layer use, equality and the list of
 * temporal layers.
 */
#include "rtc/codecs/VideoBitrateAllocation.h"

#include <limits>

namespace Halvoren::RTC {

bool VideoBitrateAllocation::SetBitrate(size_t spatial_index, size_t temporal_index, uint32_t bitrate_bps)
{
    if (spatial_index >= kMaxSpatialLayers || temporal_index >= kMaxTemporalStreams)
        return false;
    // The old value is taken out before the new one goes in: with a sum of 1000, replacing 300 by
    // 500 gives 1200. The 64-bit type exposes a total too large for uint32_t, which is refused
    // with nothing changed.
    int64_t newSum = int64_t(sum_) - bitrates_[spatial_index][temporal_index].value_or(0) + bitrate_bps;
    if (newSum > std::numeric_limits<uint32_t>::max())
        return false;
    bitrates_[spatial_index][temporal_index] = bitrate_bps;
    sum_ = uint32_t(newSum);
    return true;
}

bool VideoBitrateAllocation::HasBitrate(size_t spatial_index, size_t temporal_index) const
{
    return spatial_index < kMaxSpatialLayers && temporal_index < kMaxTemporalStreams
        && bitrates_[spatial_index][temporal_index].has_value();
}

uint32_t VideoBitrateAllocation::GetBitrate(size_t spatial_index, size_t temporal_index) const
{
    return HasBitrate(spatial_index, temporal_index) ? *bitrates_[spatial_index][temporal_index] : 0;
}

bool VideoBitrateAllocation::IsSpatialLayerUsed(size_t spatial_index) const
{
    for (size_t t = 0; t < kMaxTemporalStreams; ++t)
        if (HasBitrate(spatial_index, t))
            return true;
    return false;
}

uint32_t VideoBitrateAllocation::GetSpatialLayerSum(size_t spatial_index) const
{
    return GetTemporalLayerSum(spatial_index, kMaxTemporalStreams - 1);
}

uint32_t VideoBitrateAllocation::GetTemporalLayerSum(size_t spatial_index, size_t temporal_index) const
{
    // This cannot overflow, as SetBitrate keeps the sum of all cells within uint32_t.
    uint32_t sum = 0;
    for (size_t t = 0; t <= temporal_index && t < kMaxTemporalStreams; ++t)
        sum += GetBitrate(spatial_index, t);
    return sum;
}

std::vector<uint32_t> VideoBitrateAllocation::GetTemporalLayerAllocation(size_t spatial_index) const
{
    std::vector<uint32_t> layers;
    // Stops at the first unset layer, so with only layers 0 and 2 set, just the rate of layer 0 is
    // returned.
    for (size_t t = 0; t < kMaxTemporalStreams && HasBitrate(spatial_index, t); ++t)
        layers.push_back(GetBitrate(spatial_index, t));
    return layers;
}

bool VideoBitrateAllocation::operator==(const VideoBitrateAllocation& other) const
{
    for (size_t s = 0; s < kMaxSpatialLayers; ++s)
        for (size_t t = 0; t < kMaxTemporalStreams; ++t)
            if (bitrates_[s][t] != other.bitrates_[s][t])
                return false;
    return true;
}

std::string VideoBitrateAllocation::ToString() const
{
    std::string text = "VideoBitrateAllocation [";
    for (size_t s = 0; s < kMaxSpatialLayers; ++s) {
        if (!IsSpatialLayerUsed(s))
            continue;
        text += " [";
        for (uint32_t bps : GetTemporalLayerAllocation(s))
            text += " " + std::to_string(bps);
        text += " ]";
    }
    return text + " ]";
}

} // namespace Halvoren::RTC
