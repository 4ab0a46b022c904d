#pragma once

#include "rtc/codecs/VideoCodec.h"

namespace Halvoren {

// What the negotiated H.264 format fixes for an encoder.
struct H264EncoderSettings {
    RTC::H264PacketizationMode packetization_mode = RTC::H264PacketizationMode::NonInterleaved;
};

} // namespace Halvoren
