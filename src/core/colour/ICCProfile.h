#pragma once

#include "colour/VideoColorCharacteristics.h"

#include <cstddef>

namespace Halvoren {

// Reads the red, green and blue primaries of an ICC profile (a display's) through Little CMS.
// Used as a local value by one thread; never copied.
class ICCProfile {
public:
    ICCProfile(const void* data, size_t size);
    ~ICCProfile();
    ICCProfile(const ICCProfile&) = delete;
    ICCProfile& operator=(const ICCProfile&) = delete;

    bool IsValid() const { return valid_; }
    // White stays (0, 0): only the primaries are read.
    ColorSpaceChromaticities GetColorGamut() const { return colorGamut_; }
    double CalculateOverlapWithColorSpace(ColorSpacePrimaries primaries) const;

private:
    bool CalculateRGBPrimaries();

    bool valid_ = false;
    void* profile_ = nullptr; // cmsHPROFILE
    ColorSpaceChromaticities colorGamut_{};
};

} // namespace Halvoren
