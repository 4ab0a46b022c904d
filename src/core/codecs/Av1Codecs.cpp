/*
 * Lists the AV1 formats offered in SDP, reads the profile back out of a format and creates the
 * matching encoder or the decoder. The encoder's list is the plain AV1 list with scalability modes
 * added. One table of modes serves both that list and the support query, so the two cannot
 * disagree.
 */
#include "codecs/Av1Codecs.h"

#include "codecs/Av1Decoder.h"
#include "codecs/Av1Encoder.h"
#include "log/Logger.h"

#include <algorithm>

namespace Halvoren::RTC {

namespace {
// The layer structures our encoder can follow.
constexpr ScalabilityMode kModes[] = {ScalabilityMode::kL1T1, ScalabilityMode::kL1T2, ScalabilityMode::kL1T3};
}

std::vector<SdpVideoFormat> Av1Formats()
{
    std::vector<SdpVideoFormat> formats;
    for (const char* profile : {"0", "1", "2"})
        formats.emplace_back("AV1", CodecParameterMap {{"level-idx", "5"}, {"profile", profile}, {"tier", "0"}});
    return formats;
}

std::optional<int> Av1Profile(const SdpVideoFormat& format)
{
    const auto it = format.parameters.find("profile");
    if (it == format.parameters.end())
        return 0;
    // The whole string is compared, so "10" is refused and the first character is known to be the
    // single digit: "2" gives 2.
    if (it->second == "0" || it->second == "1" || it->second == "2")
        return it->second[0] - '0';
    return std::nullopt;
}

std::unique_ptr<VideoEncoder> CreateAv1Encoder(const SdpVideoFormat& format)
{
    const auto profile = Av1Profile(format);
    // A null encoder is how the caller learns that the profile is not one of the three.
    if (!profile) {
        LOG(Halvoren::Logger::Error, "Codec", "No AV1 encoder for %s", format.ToString().c_str());
        return nullptr;
    }
    LOG(Halvoren::Logger::Info, "Codec", "Creating AV1 profile %d encoder", *profile);
    return std::make_unique<Av1Encoder>(*profile);
}

std::unique_ptr<VideoDecoder> CreateAv1Decoder()
{
    return std::make_unique<Av1Decoder>();
}

std::vector<SdpVideoFormat> LibaomAv1EncoderTemplateAdapter::SupportedFormats()
{
    auto formats = Av1Formats();
    for (auto& format : formats)
        format.scalability_modes.assign(std::begin(kModes), std::end(kModes));
    return formats;
}

bool LibaomAv1EncoderTemplateAdapter::IsScalabilityModeSupported(ScalabilityMode mode)
{
    return std::find(std::begin(kModes), std::end(kModes), mode) != std::end(kModes);
}

} // namespace Halvoren::RTC
