#include "colour/ICCProfile.h"

#include "colour/GamutOverlap.h"

#include <lcms2.h>

#include <limits>

namespace Halvoren {

ICCProfile::ICCProfile(const void* data, size_t size)
{
    if (data && size > 0 && size <= std::numeric_limits<cmsUInt32Number>::max())
        profile_ = cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size));
    valid_ = true;
    if (!CalculateRGBPrimaries()) {
        valid_ = false;
        colorGamut_ = {};
    }
}

ICCProfile::~ICCProfile()
{
    if (profile_)
        cmsCloseProfile(profile_);
}

double ICCProfile::CalculateOverlapWithColorSpace(ColorSpacePrimaries primaries) const
{
    return colorGamut_.CalculateOverlapWithColorSpace(primaries);
}

bool ICCProfile::CalculateRGBPrimaries()
{
    // A profile Little CMS could not open never reaches a transform.
    if (!profile_)
        return false;
    cmsHPROFILE xyz = cmsCreateXYZProfile();
    if (!xyz)
        return false;
    cmsHTRANSFORM transform = cmsCreateTransform(profile_, TYPE_RGB_DBL, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                                 cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    cmsCloseProfile(xyz);
    if (!transform)
        return false;
    const double rgb[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    cmsCIEXYZ result[3];
    cmsDoTransform(transform, rgb, result, 3);
    cmsDeleteTransform(transform);
    Chromaticity* targets[3] = {&colorGamut_.red, &colorGamut_.green, &colorGamut_.blue};
    for (int i = 0; i < 3; ++i) {
        cmsCIExyY xyY;
        cmsXYZ2xyY(&xyY, &result[i]);
        targets[i]->x = static_cast<float>(xyY.x);
        targets[i]->y = static_cast<float>(xyY.y);
    }
    return true;
}

} // namespace Halvoren
