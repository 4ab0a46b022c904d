#pragma once

#include "rtc/pc/SdpMessage.h"

#include <map>
#include <string>

namespace Halvoren::RTC::Gst {

// webrtcbin writes a video fmtp from the transceiver's caps, which hold only what the payloader accepts
// (no H.264 profile-level-id, no VP9 profile-id). Writes each listed payload type's fmtp, the encoder's
// format, right after its rtpmap instead, replacing any fmtp webrtcbin wrote; an empty text leaves the
// payload type without one.
std::string WithSenderFmtp(const std::string& sdp, const std::map<int, std::string>& fmtpByPayloadType);

} // namespace Halvoren::RTC::Gst
