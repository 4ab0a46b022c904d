#pragma once

#include "codecs/H264ProfileLevelId.h"
#include "rtc/codecs/VideoCodec.h"

#include <optional>

namespace Halvoren {

// What the negotiated H.264 format fixes for an encoder.
struct H264EncoderSettings {
    RTC::H264PacketizationMode packetization_mode = RTC::H264PacketizationMode::NonInterleaved;
    // The negotiated profile and level; the encoder writes them into its SPS (raising the level where
    // the picture size or rate needs more). Nothing: the library's own choice.
    std::optional<H264ProfileLevelId> profile_level_id;
};

} // namespace Halvoren
