/*
 * Plain value types for HDR metadata with range checks. Validate on the outer struct also covers
 * the mastering data and its four chromaticities; nothing runs it on construction or assignment,
 * so callers must ask for it.
 */
#pragma once

#include <cstdint>

namespace Halvoren::RTC {

// SMPTE ST 2086 mastering display colour volume; chromaticities in CIE 1931 xy, luminance in nits.
struct HdrMasteringMetadata {
    struct Chromaticity {
        float x = 0.0f;
        float y = 0.0f;
        bool operator==(const Chromaticity&) const = default;
        // Both bounds are inclusive, and a NaN fails because its comparisons are false.
        bool Validate() const { return x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f; }
    };

    Chromaticity primary_r;
    Chromaticity primary_g;
    Chromaticity primary_b;
    Chromaticity white_point;
    float luminance_max = 0.0f;
    float luminance_min = 0.0f;

    // Compares floats exactly, without tolerance; a NaN makes an object unequal even to itself.
    bool operator==(const HdrMasteringMetadata&) const = default;
    bool Validate() const
    {
        return luminance_max >= 0.0f && luminance_max <= 20000.0f && luminance_min >= 0.0f
            && luminance_min <= 5.0f && primary_r.Validate() && primary_g.Validate() && primary_b.Validate()
            && white_point.Validate();
    }
};

// CTA-861.3 content light levels beside the mastering volume.
struct HdrMetadata {
    HdrMasteringMetadata mastering_metadata;
    uint32_t max_content_light_level = 0;
    uint32_t max_frame_average_light_level = 0;

    bool operator==(const HdrMetadata&) const = default;
    bool Validate() const
    {
        // The levels are unsigned, so only an upper bound is needed. An all-zero default object
        // passes.
        return max_content_light_level <= 20000 && max_frame_average_light_level <= 20000
            && mastering_metadata.Validate();
    }
};

} // namespace Halvoren::RTC
