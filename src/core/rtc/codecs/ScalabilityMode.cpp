/*
 * Converts scalability modes to and from their text names through one table, and reads the layer
 * counts out of the digits in those names.
 */
#include "rtc/codecs/ScalabilityMode.h"

#include <array>

namespace Halvoren::RTC {

namespace {
// Indexed by the numeric value of the enum, so the order must be that of ScalabilityMode:
// L2T2_KEY_SHIFT is entry 9 in both.
constexpr std::array<std::string_view, kScalabilityModeCount> kNames = {
    "L1T1", "L1T2", "L1T3",
    "L2T1", "L2T1h", "L2T1_KEY", "L2T2", "L2T2h", "L2T2_KEY", "L2T2_KEY_SHIFT", "L2T3", "L2T3h", "L2T3_KEY",
    "L3T1", "L3T1h", "L3T1_KEY", "L3T2", "L3T2h", "L3T2_KEY", "L3T3", "L3T3h", "L3T3_KEY",
    "S2T1", "S2T1h", "S2T2", "S2T2h", "S2T3", "S2T3h",
    "S3T1", "S3T1h", "S3T2", "S3T2h", "S3T3", "S3T3h",
};
} // namespace

std::string_view ScalabilityModeToString(ScalabilityMode mode)
{
    const auto index = size_t(mode);
    return index < kNames.size() ? kNames[index] : std::string_view();
}

std::optional<ScalabilityMode> ScalabilityModeFromString(std::string_view text)
{
    // The match is exact and case-sensitive: "l1t2" gives nullopt.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == text)
            return ScalabilityMode(i);
    return std::nullopt;
}

// The names spell the counts: second and fourth characters.
int ScalabilityModeToNumSpatialLayers(ScalabilityMode mode)
{
    return ScalabilityModeToString(mode)[1] - '0';
}

int ScalabilityModeToNumTemporalLayers(ScalabilityMode mode)
{
    // For "L3T2h" index 3 holds '2', giving 2; suffixes follow the digits and do not shift them.
    return ScalabilityModeToString(mode)[3] - '0';
}

} // namespace Halvoren::RTC
