// An audio RTP payload, whatever it holds, through the decoder its payload type selects: L16 (the
// first byte picks the rate and channels) and Opus, stereo or in a 5.1 multistream layout.
#include <vector>

#include "codecs/LPCM16.h"
#include "fuzz/FuzzSupport.h"
#include "rtc/base/Buffer.h"
#include "rtc/codecs/OpusCodecs.h"

namespace Halvoren::Fuzz {
namespace {

std::unique_ptr<RTC::AudioDecoder> MakeDecoder(uint8_t selector)
{
    switch (selector % 5) {
    case 0:
        return std::make_unique<LPCM16AudioDecoder>(48000, 2);
    case 1:
        return std::make_unique<LPCM16AudioDecoder>(44100, 1);
    case 2:
        return std::make_unique<LPCM16AudioDecoder>(48000, 8);
    case 3:
        return RTC::AudioDecoderOpusImpl::MakeAudioDecoder(2);
    default: {
        RTC::AudioDecoderMultiChannelOpusConfig config;
        config.num_channels = 6;
        config.num_streams = 4;
        config.coupled_streams = 2;
        config.channel_mapping = {0, 4, 1, 2, 3, 5};
        return RTC::AudioDecoderOpusImpl::MakeAudioDecoder(config);
    }
    }
}

} // namespace
} // namespace Halvoren::Fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Halvoren;
    if (size < 1)
        return 0;
    auto decoder = Fuzz::MakeDecoder(data[0]);
    if (!decoder)
        return 0;
    const uint8_t* payload = data + 1;
    const size_t length = size - 1;
    (void)decoder->PacketDuration(payload, length);
    (void)decoder->PacketHasFec(payload, length);
    // The most any of them may write: 120 ms of eight channels at 48 kHz, or every byte as a sample.
    std::vector<int16_t> decoded(std::max<size_t>(48 * 120 * 8, length));
    auto results = decoder->ParsePayload(RTC::Buffer(payload, length), 960);
    for (const auto& result : results) {
        (void)result.frame->Duration();
        (void)result.frame->Decode(RTC::ArrayView<int16_t>(decoded.data(), decoded.size()));
    }
    RTC::AudioDecoder::SpeechType speech;
    (void)decoder->Decode(payload, length, decoder->SampleRateHz(), decoded.size() * sizeof(int16_t),
                          decoded.data(), &speech);
    if (decoder->HasDecodePlc())
        (void)decoder->DecodePlc(1, decoded.data());
    return 0;
}
