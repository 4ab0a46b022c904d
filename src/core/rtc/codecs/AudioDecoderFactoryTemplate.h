#pragma once

#include "rtc/codecs/AudioDecoder.h"
#include "rtc/codecs/AudioDecoderFactory.h"
#include "rtc/base/RefCountedObject.h"

namespace Halvoren::RTC {

// A decoder factory over an ordered list of adapters, each with a Config type and static
// SdpToConfig(format) → optional<Config>, AppendSupportedDecoders(vector<AudioCodecSpec>*) and
// MakeAudioDecoder(config, codec pair). The first adapter whose SdpToConfig accepts a format serves it.
template <typename... Adapters>
class AudioDecoderFactoryTemplate : public AudioDecoderFactory {
public:
    std::vector<AudioCodecSpec> GetSupportedDecoders() override
    {
        std::vector<AudioCodecSpec> specs;
        (Adapters::AppendSupportedDecoders(&specs), ...);
        return specs;
    }

    bool IsSupportedDecoder(const SdpAudioFormat& format) override
    {
        return (Adapters::SdpToConfig(format).has_value() || ...);
    }

    std::unique_ptr<AudioDecoder> MakeAudioDecoder(const SdpAudioFormat& format,
                                                   std::optional<AudioCodecPairId> codec_pair_id) override
    {
        std::unique_ptr<AudioDecoder> decoder;
        (TryMake<Adapters>(format, codec_pair_id, decoder) || ...);
        return decoder;
    }

private:
    template <typename Adapter>
    static bool TryMake(const SdpAudioFormat& format, const std::optional<AudioCodecPairId>& pair,
                        std::unique_ptr<AudioDecoder>& decoder)
    {
        const auto config = Adapter::SdpToConfig(format);
        if (!config)
            return false;
        decoder = Adapter::MakeAudioDecoder(*config, pair);
        return true;
    }
};

template <typename... Adapters>
scoped_refptr<AudioDecoderFactory> CreateAudioDecoderFactory()
{
    return make_ref_counted<AudioDecoderFactoryTemplate<Adapters...>>();
}

} // namespace Halvoren::RTC
