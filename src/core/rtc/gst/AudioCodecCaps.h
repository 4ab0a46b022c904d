#pragma once

#include "rtc/SdpAudioFormat.h"

#include <optional>
#include <string>

namespace Halvoren::RTC::Gst {

// How an audio format of ours looks to GStreamer's payloaders and in webrtcbin's SDP. Text only, so it
// stays testable without a pipeline.

// The caps of the encoded (or, for L16, big-endian raw) stream our encoder pushes into the appsrc;
// nothing when the network side cannot carry the format.
std::optional<std::string> AudioElementaryCaps(const SdpAudioFormat& format);

// The RTP caps for the transceiver's codec preferences: encoding name, clock rate, channels and the
// fmtp parameters, which webrtcbin writes into the offer.
std::string AudioRtpCaps(const SdpAudioFormat& format, int payloadType);

// GStreamer writes the Opus encoding names in capitals; peers and the media server match them as
// "opus" and "multiopus". Lower-cases them in every rtpmap of a description we produce.
std::string NormaliseCodecNames(const std::string& sdp);

} // namespace Halvoren::RTC::Gst
