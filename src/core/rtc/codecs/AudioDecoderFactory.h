/*
 * Declares the interface through which a call lists, checks and creates audio decoders by SDP
 * format.
 */
#pragma once

#include "rtc/codecs/AudioCodecInfo.h"
#include "rtc/base/RefCountInterface.h"

#include <memory>
#include <optional>
#include <vector>

namespace Halvoren::RTC {

// The declaration is enough here, but code that destroys a returned decoder needs the full type.
class AudioDecoder;

class AudioDecoderFactory : public RefCountInterface {
public:
    virtual std::vector<AudioCodecSpec> GetSupportedDecoders() = 0;
    virtual bool IsSupportedDecoder(const SdpAudioFormat& format) = 0;
    // Null when no decoder serves the format.
    virtual std::unique_ptr<AudioDecoder> MakeAudioDecoder(const SdpAudioFormat& format,
                                                           std::optional<AudioCodecPairId> codec_pair_id) = 0;
};

} // namespace Halvoren::RTC
