/*
 * Translates between the six-digit H.264 profile-level-id text and a profile and level pair.
 * Parsing splits the number into three bytes, checks the level, then looks up the profile by its
 * first byte and a bit pattern over the second. Writing goes the other way with one fixed prefix
 * per profile, so different texts that parse to the same pair come out as one spelling. Level 1b
 * has no level number of its own here and is handled separately in both directions.
 */
#include "codecs/H264ProfileLevelId.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace Halvoren {

namespace {

constexpr uint8_t kConstraintSet3 = 0x10;

// profile_idc and the profile-iop bits that must be set or cleared (x: either), most significant first.
struct ProfilePattern {
    uint8_t profileIdc;
    const char* iop;
    H264Profile profile;
};

// Rows sharing a profileIdc exclude each other by at least one fixed bit, so a value matches one
// row at most and the order is free. Keep that when adding rows. Example: 0x42 with 0xE0
// (11100000) has its second bit set and is constrained baseline.
constexpr ProfilePattern kProfilePatterns[] = {
    {0x42, "x1xx0000", H264Profile::kProfileConstrainedBaseline},
    {0x4D, "1xxx0000", H264Profile::kProfileConstrainedBaseline},
    {0x58, "11xx0000", H264Profile::kProfileConstrainedBaseline},
    {0x42, "x0xx0000", H264Profile::kProfileBaseline},
    {0x58, "10xx0000", H264Profile::kProfileBaseline},
    {0x4D, "0x0x0000", H264Profile::kProfileMain},
    {0x64, "00000000", H264Profile::kProfileHigh},
    {0x64, "00001100", H264Profile::kProfileConstrainedHigh},
    {0xF4, "00000000", H264Profile::kProfilePredictiveHigh444},
};

// The pattern must have eight characters; the leftmost is tested against 0x80.
bool Matches(const char* pattern, uint8_t value)
{
    for (int bit = 0; bit < 8; ++bit) {
        const bool set = value & (0x80 >> bit);
        if ((pattern[bit] == '1' && !set) || (pattern[bit] == '0' && set))
            return false;
    }
    return true;
}

// Levels are ten times their usual number, so 31 is level 3.1. Zero is refused, which keeps a
// parsed byte from posing as kLevel1_b.
bool KnownLevel(int level)
{
    switch (level) {
    case 10: case 11: case 12: case 13: case 20: case 21: case 22: case 30: case 31: case 32: case 40: case 41:
    case 42: case 50: case 51: case 52:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<H264ProfileLevelId> ParseH264ProfileLevelId(const std::string& text)
{
    if (text.size() != 6)
        return std::nullopt;
    // strtoul alone would accept signs, blanks and a 0x prefix. The cast matters because isxdigit
    // is undefined for negative char values.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    // Six digits fill 24 bits, so this cannot overflow. "42e01f" splits into 0x42, 0xE0 and 0x1F,
    // which is level 31.
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    const uint8_t profileIdc = uint8_t(value >> 16);
    const uint8_t iop = uint8_t(value >> 8);
    const int levelIdc = int(value & 0xFF);
    if (!KnownLevel(levelIdc))
        return std::nullopt;
    H264Level level = H264Level(levelIdc);
    // 1b: level_idc 11 with constraint_set3 in the baseline and main profiles.
    if (levelIdc == 11 && (iop & kConstraintSet3) && (profileIdc == 0x42 || profileIdc == 0x4D || profileIdc == 0x58))
        level = H264Level::kLevel1_b;
    for (const auto& pattern : kProfilePatterns)
        if (pattern.profileIdc == profileIdc && Matches(pattern.iop, iop))
            return H264ProfileLevelId {pattern.profile, level};
    return std::nullopt;
}

std::optional<std::string> H264ProfileLevelIdToString(const H264ProfileLevelId& profileLevelId)
{
    // Handled first because kLevel1_b is 0 and would be printed as "00". These texts carry level
    // byte 0b (11) with constraint_set3 set, so they parse back to level 1b.
    if (profileLevelId.level == H264Level::kLevel1_b) {
        switch (profileLevelId.profile) {
        case H264Profile::kProfileConstrainedBaseline: return std::string("42f00b");
        case H264Profile::kProfileBaseline: return std::string("42100b");
        case H264Profile::kProfileMain: return std::string("4d100b");
        default: return std::nullopt;
        }
    }
    const char* prefix = nullptr;
    switch (profileLevelId.profile) {
    case H264Profile::kProfileConstrainedBaseline: prefix = "42e0"; break;
    case H264Profile::kProfileBaseline: prefix = "4200"; break;
    case H264Profile::kProfileMain: prefix = "4d00"; break;
    case H264Profile::kProfileConstrainedHigh: prefix = "640c"; break;
    case H264Profile::kProfileHigh: prefix = "6400"; break;
    case H264Profile::kProfilePredictiveHigh444: prefix = "f400"; break;
    }
    char text[16];
    // Two padded hex digits complete the text: constrained baseline at level 31 gives "42e01f".
    std::snprintf(text, sizeof text, "%s%02x", prefix, unsigned(profileLevelId.level));
    return std::string(text);
}

} // namespace Halvoren
