#pragma once

#include "rtc/pc/RtpParameters.h"

#include <string>

namespace Halvoren::RTC::Gst {

// The codecs the network side carries: their RTP elements and the caps our encoders push.
struct CodecInfo {
    const char* name;
    MediaType kind;
    int clockRate;
    const char* payloader;
    const char* depayloader;
    const char* elementaryCaps;
};

// The entry of an encoding name (any case); null for one we do not carry.
const CodecInfo* FindCodec(const std::string& name);

constexpr const char* kColourSpaceUri = "http://www.webrtc.org/experiments/rtp-hdrext/color-space";
// The id our offers give the colour-space extension; received streams use the id the far side chose.
constexpr unsigned kColourSpaceExtensionId = 7;

} // namespace Halvoren::RTC::Gst
