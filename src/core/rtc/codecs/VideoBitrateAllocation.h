#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

inline constexpr size_t kMaxSpatialLayers = 5;
inline constexpr size_t kMaxTemporalStreams = 4;
inline constexpr size_t kMaxSimulcastStreams = 3;

// Bits per second for each spatial and temporal layer (the simulcast streams are the spatial layers).
class VideoBitrateAllocation {
public:
    VideoBitrateAllocation() = default;

    bool SetBitrate(size_t spatial_index, size_t temporal_index, uint32_t bitrate_bps);
    bool HasBitrate(size_t spatial_index, size_t temporal_index) const;
    uint32_t GetBitrate(size_t spatial_index, size_t temporal_index) const;
    bool IsSpatialLayerUsed(size_t spatial_index) const;
    uint32_t GetSpatialLayerSum(size_t spatial_index) const;
    // Sum of the temporal layers up to and including temporal_index.
    uint32_t GetTemporalLayerSum(size_t spatial_index, size_t temporal_index) const;
    std::vector<uint32_t> GetTemporalLayerAllocation(size_t spatial_index) const;
    uint32_t get_sum_bps() const { return sum_; }
    uint32_t get_sum_kbps() const { return (sum_ + 500) / 1000; }
    bool operator==(const VideoBitrateAllocation& other) const;
    std::string ToString() const;

private:
    uint32_t sum_ = 0;
    std::optional<uint32_t> bitrates_[kMaxSpatialLayers][kMaxTemporalStreams];
};

} // namespace Halvoren::RTC
