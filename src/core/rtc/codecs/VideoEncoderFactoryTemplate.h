#pragma once

#include "rtc/codecs/ScalabilityMode.h"
#include "rtc/codecs/SdpVideoFormat.h"
#include "rtc/codecs/VideoEncoder.h"
#include "rtc/codecs/VideoEncoderFactory.h"

#include <algorithm>
#include <memory>

namespace Halvoren::RTC {

// An encoder factory over an ordered list of adapters, each with static SupportedFormats(),
// CreateEncoder(format) and IsScalabilityModeSupported(mode). The first adapter that lists a format
// serves it; a format listed by an earlier adapter (same name and parameters) is not offered twice.
template <typename... Adapters>
class VideoEncoderFactoryTemplate : public VideoEncoderFactory {
public:
    std::vector<SdpVideoFormat> GetSupportedFormats() const override
    {
        std::vector<SdpVideoFormat> formats;
        (AppendFormats<Adapters>(formats), ...);
        return formats;
    }

    std::unique_ptr<VideoEncoder> CreateVideoEncoder(const SdpVideoFormat& format) override
    {
        const auto supported = GetSupportedFormats();
        const SdpVideoFormat* matched = FuzzyMatchSdpVideoFormat(supported, format);
        const SdpVideoFormat& wanted = matched ? *matched : format;
        std::unique_ptr<VideoEncoder> encoder;
        (TryCreate<Adapters>(wanted, encoder) || ...);
        return encoder;
    }

    CodecSupport QueryCodecSupport(const SdpVideoFormat& format, std::optional<std::string> scalability_mode) const override
    {
        CodecSupport support;
        (TryQuery<Adapters>(format, scalability_mode, support) || ...);
        return support;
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
    static bool Lists(const SdpVideoFormat& format)
    {
        const auto formats = Adapter::SupportedFormats();
        return std::find(formats.begin(), formats.end(), format) != formats.end();
    }

    template <typename Adapter>
    static bool TryCreate(const SdpVideoFormat& format, std::unique_ptr<VideoEncoder>& encoder)
    {
        if (!Lists<Adapter>(format))
            return false;
        encoder = Adapter::CreateEncoder(format);
        return true;
    }

    template <typename Adapter>
    static bool TryQuery(const SdpVideoFormat& format, const std::optional<std::string>& mode, CodecSupport& support)
    {
        if (!Lists<Adapter>(format))
            return false;
        if (!mode) {
            support.is_supported = true;
        } else {
            const auto parsed = ScalabilityModeFromString(*mode);
            support.is_supported = parsed && Adapter::IsScalabilityModeSupported(*parsed);
        }
        return true;
    }
};

} // namespace Halvoren::RTC
