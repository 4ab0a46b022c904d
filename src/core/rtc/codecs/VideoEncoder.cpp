#include "rtc/codecs/VideoEncoder.h"

namespace Halvoren::RTC {

VideoEncoder::EncoderInfo::EncoderInfo()
{
    // One temporal layer at the full rate unless the encoder says otherwise.
    fps_allocation[0] = {kMaxFramerateFraction};
}

VideoEncoder::EncoderInfo VideoEncoder::GetEncoderInfo() const
{
    return EncoderInfo();
}

} // namespace Halvoren::RTC
