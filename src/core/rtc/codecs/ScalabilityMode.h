#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Halvoren::RTC {

// Spatial (L: with inter-layer prediction, S: simulcast-like) and temporal layer structures of the
// scalable video coding extension; "h" is 1.5:1 spatial scaling, "_KEY" predicts across layers on key
// frames only.
enum class ScalabilityMode : uint8_t {
    kL1T1, kL1T2, kL1T3,
    kL2T1, kL2T1h, kL2T1_KEY, kL2T2, kL2T2h, kL2T2_KEY, kL2T2_KEY_SHIFT, kL2T3, kL2T3h, kL2T3_KEY,
    kL3T1, kL3T1h, kL3T1_KEY, kL3T2, kL3T2h, kL3T2_KEY, kL3T3, kL3T3h, kL3T3_KEY,
    kS2T1, kS2T1h, kS2T2, kS2T2h, kS2T3, kS2T3h,
    kS3T1, kS3T1h, kS3T2, kS3T2h, kS3T3, kS3T3h,
};

inline constexpr int kScalabilityModeCount = int(ScalabilityMode::kS3T3h) + 1;

std::string_view ScalabilityModeToString(ScalabilityMode mode);
std::optional<ScalabilityMode> ScalabilityModeFromString(std::string_view text);
int ScalabilityModeToNumSpatialLayers(ScalabilityMode mode);
int ScalabilityModeToNumTemporalLayers(ScalabilityMode mode);

} // namespace Halvoren::RTC
