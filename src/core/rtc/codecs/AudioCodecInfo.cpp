/*
 * Hands out process-wide pair ids from an atomic counter that starts at 1.
 */
#include "rtc/codecs/AudioCodecInfo.h"

#include <atomic>

namespace Halvoren::RTC {

AudioCodecPairId AudioCodecPairId::Create()
{
    static std::atomic<uint64_t> next {1};
    return AudioCodecPairId(next.fetch_add(1));
}

} // namespace Halvoren::RTC
