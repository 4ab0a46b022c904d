#pragma once

#include "rtc/codecs/AudioCodecInfo.h"
#include "rtc/codecs/SdpAudioFormat.h"

#include <optional>
#include <string>
#include <vector>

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

// A remote "multiopus" format that names none of num_streams, coupled_streams and channel_mapping (the
// media server's offers drop them) gets the layout of the supported format with its channel count, the
// standard one for that many channels. Every other format, or one with no supported match, is returned
// as it came.
SdpAudioFormat WithStandardMultiopusLayout(SdpAudioFormat format, const std::vector<AudioCodecSpec>& supported);

// The same for every multiopus payload type of a remote description, before webrtcbin sees it: its Opus
// depayloader refuses multiopus caps without a layout, which stops the whole receive path.
std::string WithStandardMultiopusLayouts(const std::string& sdp, const std::vector<AudioCodecSpec>& supported);

} // namespace Halvoren::RTC::Gst
