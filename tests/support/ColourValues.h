#pragma once

#include "colour/VideoColorCharacteristics.h"

#include <cstdint>

namespace Halvoren::Test {

// Colour characteristics from bare H.273 code points, as test tables write them.
inline VideoColorCharacteristics Colour(uint8_t primaries, uint8_t transfer, uint8_t matrix, uint8_t range)
{
    VideoColorCharacteristics c;
    c.colorSpacePrimaries = static_cast<ColorSpacePrimaries>(primaries);
    c.transferCharacteristic = static_cast<TransferCharacteristic>(transfer);
    c.lumaChromaMatrix = static_cast<LumaChromaMatrix>(matrix);
    c.videoRange = static_cast<VideoRange>(range);
    return c;
}

} // namespace Halvoren::Test
