/*
 * Builds an encoder factory at compile time from a list of adapter types. Listing joins the
 * entries of all adapters, while a query or a creation tries them in order and stops at the first
 * that accepts the format. The factory keeps no data of its own, so each query or creation parses
 * the format again.
 */
#pragma once

#include "rtc/codecs/AudioEncoder.h"
#include "rtc/codecs/AudioEncoderFactory.h"
#include "rtc/base/RefCountedObject.h"

namespace Halvoren::RTC {

// An encoder factory over an ordered list of adapters, each with a Config type and static
// SdpToConfig(format) → optional<Config>, AppendSupportedEncoders(vector<AudioCodecSpec>*),
// QueryAudioEncoder(config) → AudioCodecInfo and MakeAudioEncoder(config, payload type, codec pair).
// The first adapter whose SdpToConfig accepts a format serves it.
template <typename... Adapters>
class AudioEncoderFactoryTemplate : public AudioEncoderFactory {
public:
    std::vector<AudioCodecSpec> GetSupportedEncoders() override
    {
        // Specs appear in adapter order, so the order of the template arguments sets the order of
        // the offer.
        std::vector<AudioCodecSpec> specs;
        (Adapters::AppendSupportedEncoders(&specs), ...);
        return specs;
    }

    std::optional<AudioCodecInfo> QueryAudioEncoder(const SdpAudioFormat& format) override
    {
        // Stays empty when no adapter accepts, since the || fold then ends without an assignment.
        std::optional<AudioCodecInfo> info;
        (TryQuery<Adapters>(format, info) || ...);
        return info;
    }

    std::unique_ptr<AudioEncoder> MakeAudioEncoder(int payload_type, const SdpAudioFormat& format,
                                                   std::optional<AudioCodecPairId> codec_pair_id) override
    {
        std::unique_ptr<AudioEncoder> encoder;
        (TryMake<Adapters>(payload_type, format, codec_pair_id, encoder) || ...);
        return encoder;
    }

private:
    template <typename Adapter>
    static bool TryQuery(const SdpAudioFormat& format, std::optional<AudioCodecInfo>& info)
    {
        const auto config = Adapter::SdpToConfig(format);
        if (!config)
            return false;
        info = Adapter::QueryAudioEncoder(*config);
        return true;
    }

    template <typename Adapter>
    static bool TryMake(int payload_type, const SdpAudioFormat& format, const std::optional<AudioCodecPairId>& pair,
                        std::unique_ptr<AudioEncoder>& encoder)
    {
        const auto config = Adapter::SdpToConfig(format);
        if (!config)
            return false;
        // The result is true even if the adapter gives back null: accepting the format settles the
        // choice, and later adapters are not tried.
        encoder = Adapter::MakeAudioEncoder(*config, payload_type, pair);
        return true;
    }
};

template <typename... Adapters>
scoped_refptr<AudioEncoderFactory> CreateAudioEncoderFactory()
{
    return make_ref_counted<AudioEncoderFactoryTemplate<Adapters...>>();
}

} // namespace Halvoren::RTC
