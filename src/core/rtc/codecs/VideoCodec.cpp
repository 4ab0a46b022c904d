/*
 * Prints a codec configuration on one line and converts between codec types and their payload
 * names. PayloadStringToCodecType searches by calling CodecTypeToPayloadString, so each name is
 * spelled in one place.
 */
#include "rtc/codecs/VideoCodec.h"

#include <strings.h>

namespace Halvoren::RTC {

VideoCodec::VideoCodec() = default;

std::string VideoCodec::ToString() const
{
    std::string text = std::string("{") + CodecTypeToPayloadString(codecType) + " " + std::to_string(width) + "x"
        + std::to_string(height) + " start=" + std::to_string(startBitrate) + " min=" + std::to_string(minBitrate)
        + " max=" + std::to_string(maxBitrate) + " kbps fps=" + std::to_string(maxFramerate);
    if (scalabilityMode_)
        text += " " + std::string(ScalabilityModeToString(*scalabilityMode_));
    return text + (mode == VideoCodecMode::kScreensharing ? " screenshare}" : "}");
}

const char* CodecTypeToPayloadString(VideoCodecType type)
{
    // With no default label, compilers can warn when a new enumerator is not handled. A value
    // without a case reaches the return below.
    switch (type) {
    case kVideoCodecVP8: return "VP8";
    case kVideoCodecVP9: return "VP9";
    case kVideoCodecAV1: return "AV1";
    case kVideoCodecH264: return "H264";
    case kVideoCodecH265: return "H265";
    case kVideoCodecGeneric: break;
    }
    return "Generic";
}

VideoCodecType PayloadStringToCodecType(const char* name)
{
    // Generic is not in the list because it is also the answer when nothing matches. name must not
    // be null, as strcasecmp reads it.
    for (auto type : {kVideoCodecVP8, kVideoCodecVP9, kVideoCodecAV1, kVideoCodecH264, kVideoCodecH265})
        if (strcasecmp(name, CodecTypeToPayloadString(type)) == 0)
            return type;
    return kVideoCodecGeneric;
}

} // namespace Halvoren::RTC
