#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <optional>
#include <string>

namespace Halvoren {

// H.264 profiles and levels as SDP's "profile-level-id" carries them (profile_idc, profile-iop,
// level_idc as six hexadecimal digits).
enum class H264Profile {
    kProfileConstrainedBaseline,
    kProfileBaseline,
    kProfileMain,
    kProfileConstrainedHigh,
    kProfileHigh,
    kProfilePredictiveHigh444,
};

// level_idc values; 1b is signalled apart (level_idc 11 with constraint_set3 in the baseline profiles).
enum class H264Level {
    kLevel1_b = 0,
    kLevel1 = 10,
    kLevel1_1 = 11,
    kLevel1_2 = 12,
    kLevel1_3 = 13,
    kLevel2 = 20,
    kLevel2_1 = 21,
    kLevel2_2 = 22,
    kLevel3 = 30,
    kLevel3_1 = 31,
    kLevel3_2 = 32,
    kLevel4 = 40,
    kLevel4_1 = 41,
    kLevel4_2 = 42,
    kLevel5 = 50,
    kLevel5_1 = 51,
    kLevel5_2 = 52,
};

struct H264ProfileLevelId {
    bool operator==(const H264ProfileLevelId&) const = default;
    H264Profile profile = H264Profile::kProfileConstrainedBaseline;
    H264Level level = H264Level::kLevel3_1;
};

// Parses six hexadecimal digits; nothing for text that names no known profile or level.
std::optional<H264ProfileLevelId> ParseH264ProfileLevelId(const std::string& text);
// Six lower-case hexadecimal digits; nothing for level 1b outside the baseline and main profiles.
std::optional<std::string> H264ProfileLevelIdToString(const H264ProfileLevelId& profileLevelId);

} // namespace Halvoren
