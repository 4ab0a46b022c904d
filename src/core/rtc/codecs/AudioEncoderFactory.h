#pragma once

#include "rtc/codecs/AudioCodecInfo.h"
#include "rtc/base/RefCountInterface.h"

#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

class AudioEncoder;

class AudioEncoderFactory : public RefCountInterface {
public:
    // In the order of the offer.
    virtual std::vector<AudioCodecSpec> GetSupportedEncoders() = 0;
    virtual std::optional<AudioCodecInfo> QueryAudioEncoder(const SdpAudioFormat& format) = 0;
    // Null when no encoder serves the format.
    virtual std::unique_ptr<AudioEncoder> MakeAudioEncoder(int payload_type, const SdpAudioFormat& format,
                                                           std::optional<AudioCodecPairId> codec_pair_id) = 0;
};

} // namespace Halvoren::RTC
