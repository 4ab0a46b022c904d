/*
 * Default support queries of the encoder and decoder factories, both answered from the formats the
 * concrete factory lists.
 */
#include "rtc/codecs/VideoDecoderFactory.h"
#include "rtc/codecs/VideoEncoderFactory.h"

#include <algorithm>

namespace Halvoren::RTC {

VideoEncoderFactory::CodecSupport VideoEncoderFactory::QueryCodecSupport(
    const SdpVideoFormat& format, std::optional<std::string> scalability_mode) const
{
    const auto formats = GetSupportedFormats();
    // Only the first entry of the same codec is looked at, so its scalability modes alone decide
    // the answer.
    const auto it = std::find_if(formats.begin(), formats.end(), [&](const auto& f) { return f.IsSameCodec(format); });
    CodecSupport support;
    if (it == formats.end())
        return support;
    if (!scalability_mode) {
        support.is_supported = true;
        return support;
    }
    // A mode string that does not parse counts as unsupported, not as no mode given.
    const auto mode = ScalabilityModeFromString(*scalability_mode);
    support.is_supported = mode
        && std::find(it->scalability_modes.begin(), it->scalability_modes.end(), *mode) != it->scalability_modes.end();
    return support;
}

VideoDecoderFactory::CodecSupport VideoDecoderFactory::QueryCodecSupport(const SdpVideoFormat& format,
                                                                         bool reference_scaling) const
{
    CodecSupport support;
    // Reference scaling is never reported as supported here; a decoder factory that can do it must
    // override the method.
    support.is_supported = !reference_scaling && format.IsCodecInList(GetSupportedFormats());
    return support;
}

} // namespace Halvoren::RTC
