/*
 * Checks both sides of an encoder call: the block has to be exactly 10 ms, and the reported size
 * has to match what was appended.
 */
#include "rtc/codecs/AudioEncoder.h"

#include "log/Logger.h"

namespace Halvoren::RTC {

AudioEncoder::EncodedInfo AudioEncoder::Encode(uint32_t rtp_timestamp, ArrayView<const int16_t> audio,
                                               Buffer* encoded)
{
    // 48 kHz stereo needs 480 * 2 = 960 samples.
    const size_t expected = size_t(SampleRateHz() / 100) * NumChannels();
    if (!encoded || audio.size() != expected) {
        LOG(Halvoren::Logger::Error, "AudioEncoder", "Refusing a block of %s samples (expected %s)",
            std::to_string(audio.size()).c_str(), std::to_string(expected).c_str());
        return EncodedInfo();
    }
    // The payload is appended, so earlier content is left out of the check and survives the
    // rollback.
    const size_t before = encoded->size();
    EncodedInfo info = EncodeImpl(rtp_timestamp, audio, encoded);
    // An encoder that reports more than it wrote would make the sender read past the payload.
    if (encoded->size() - before != info.encoded_bytes) {
        LOG(Halvoren::Logger::Error, "AudioEncoder", "Encoder reported %s bytes but wrote %s",
            std::to_string(info.encoded_bytes).c_str(), std::to_string(encoded->size() - before).c_str());
        encoded->SetSize(before);
        return EncodedInfo();
    }
    return info;
}

} // namespace Halvoren::RTC
