#pragma once

#include "rtc/codecs/SdpVideoFormat.h"
#include "rtc/codecs/VideoDecoder.h"
#include "rtc/codecs/VideoDecoderFactory.h"

#include <algorithm>
#include <memory>

namespace Halvoren::RTC {

// A decoder factory over an ordered list of adapters, each with static SupportedFormats() and
// CreateDecoder(format). Decoders are made only for a format an adapter lists exactly (same name, same
// parameters).
template <typename... Adapters>
class VideoDecoderFactoryTemplate : public VideoDecoderFactory {
public:
    std::vector<SdpVideoFormat> GetSupportedFormats() const override
    {
        std::vector<SdpVideoFormat> formats;
        (AppendFormats<Adapters>(formats), ...);
        return formats;
    }

    std::unique_ptr<VideoDecoder> CreateVideoDecoder(const SdpVideoFormat& format) override
    {
        std::unique_ptr<VideoDecoder> decoder;
        (TryCreate<Adapters>(format, decoder) || ...);
        return decoder;
    }

private:
    template <typename Adapter>
    static void AppendFormats(std::vector<SdpVideoFormat>& formats)
    {
        for (const auto& format : Adapter::SupportedFormats())
            if (std::find(formats.begin(), formats.end(), format) == formats.end())
                formats.push_back(format);
    }

    template <typename Adapter>
    static bool TryCreate(const SdpVideoFormat& format, std::unique_ptr<VideoDecoder>& decoder)
    {
        const auto formats = Adapter::SupportedFormats();
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            return false;
        decoder = Adapter::CreateDecoder(format);
        return true;
    }
};

} // namespace Halvoren::RTC
