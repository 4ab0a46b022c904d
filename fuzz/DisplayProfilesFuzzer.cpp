// A display's identification data (EDID) and colour profile (ICC), whatever bytes the display or the
// X server hands over.
#include "colour/ICCProfile.h"
#include "colour/VideoColorCharacteristics.h"
#include "display/EDID.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    const EDID edid(data, size);
    if (edid.IsValid()) {
        (void)edid.GetEDIDVersion();
        (void)edid.GetBitDepth();
        std::array<float, 8> coordinates {};
        (void)edid.GetColorGamut(coordinates);
    }
    const ICCProfile profile(data, size);
    if (profile.IsValid()) {
        (void)profile.GetColorGamut();
        (void)profile.CalculateOverlapWithColorSpace(ColorSpacePrimaries::BT709);
    }
    return 0;
}
