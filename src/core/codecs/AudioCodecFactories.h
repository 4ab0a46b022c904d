#pragma once

#include "rtc/base/ScopedRefptr.h"

namespace Halvoren::RTC {
class AudioEncoderFactory;
class AudioDecoderFactory;
}

namespace Halvoren {

// The audio codecs handed to the peer-connection factory, in the order they are offered: "opus", the
// two "multiopus" layouts, then "L16". Each call makes a new, stateless factory.
RTC::scoped_refptr<RTC::AudioEncoderFactory> CreateAudioEncoderFactory();
RTC::scoped_refptr<RTC::AudioDecoderFactory> CreateAudioDecoderFactory();

} // namespace Halvoren
