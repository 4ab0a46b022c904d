#pragma once

#include "colour/VideoColorCharacteristics.h"
#include "rtc/video/ColorSpace.h"

namespace Halvoren {

// WebRTC identifiers follow the same code points; gamma 2.6 (64) travels as WebRTC's transfer 32.
RTC::ColorSpace::PrimaryID GetWebRTCColorSpacePrimaries(ColorSpacePrimaries primaries);
RTC::ColorSpace::TransferID GetWebRTCTransferCharacteristic(TransferCharacteristic transfer);
RTC::ColorSpace::MatrixID GetWebRTCLumaChromaMatrix(LumaChromaMatrix matrix);
RTC::ColorSpace::RangeID GetWebRTCVideoRange(VideoRange range);
ColorSpacePrimaries GetColorSpacePrimaries(RTC::ColorSpace::PrimaryID primaries);
TransferCharacteristic GetTransferCharacteristic(RTC::ColorSpace::TransferID transfer);
LumaChromaMatrix GetLumaChromaMatrix(RTC::ColorSpace::MatrixID matrix);
VideoRange GetVideoRange(RTC::ColorSpace::RangeID range);

} // namespace Halvoren
