/*
 * Plain value types that describe media over RTP: what codecs and header extensions an endpoint
 * can handle, what a sender is set to use, and how a transceiver starts out. Optional members
 * separate unset from zero, so a reader has to test for a value before using one. RtpParameters
 * carries the codecs and encodings in use, while RtpTransceiverInit holds the direction, stream
 * ids and encodings to begin with.
 */
#pragma once

#include "rtc/codecs/SdpVideoFormat.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Halvoren::RTC {

enum class MediaType { AUDIO, VIDEO, DATA, UNSUPPORTED };
const char* MediaTypeToString(MediaType type);

enum class RtpTransceiverDirection { kSendRecv, kSendOnly, kRecvOnly, kInactive, kStopped };
const char* RtpTransceiverDirectionToString(RtpTransceiverDirection direction);

enum class DegradationPreference { DISABLED, MAINTAIN_FRAMERATE, MAINTAIN_RESOLUTION, BALANCED };

struct RtcpFeedback {
    std::string type;                 // "nack", "ccm", "goog-remb", "transport-cc"
    std::optional<std::string> message_type; // "pli", "fir"
    bool operator==(const RtcpFeedback&) const = default;
};

// A codec a sender can send or a receiver can receive.
struct RtpCodecCapability {
    // Kinds other than AUDIO get the video prefix: VIDEO with the name VP8 gives video/VP8.
    std::string mime_type() const { return std::string(kind == MediaType::AUDIO ? "audio/" : "video/") + name; }
    // Compares the members one by one, so the same codec with another preferred_payload_type, or
    // with its rtcp_feedback in another order, is unequal. The order in which parameters were
    // inserted doesn't matter, as a map sorts them.
    bool operator==(const RtpCodecCapability&) const = default;

    std::string name;
    MediaType kind = MediaType::AUDIO;
    std::optional<int> clock_rate;
    std::optional<int> preferred_payload_type;
    std::optional<int> num_channels;
    std::vector<RtcpFeedback> rtcp_feedback;
    std::map<std::string, std::string> parameters;
    std::vector<ScalabilityMode> scalability_modes;
};

struct RtpHeaderExtensionCapability {
    std::string uri;
    std::optional<int> preferred_id;
};

struct RtpCapabilities {
    std::vector<RtpCodecCapability> codecs;
    std::vector<RtpHeaderExtensionCapability> header_extensions;
};

struct RtpCodecParameters {
    std::string name;
    MediaType kind = MediaType::AUDIO;
    int payload_type = 0;
    std::optional<int> clock_rate;
    std::optional<int> num_channels;
    std::map<std::string, std::string> parameters;
};

enum class Priority { kVeryLow, kLow, kMedium, kHigh };

struct RtpEncodingParameters {
    // Covers ssrc and rid as well as the settings, and an unset bitrate bound differs from one set
    // to 0.
    bool operator==(const RtpEncodingParameters&) const = default;
    std::optional<uint32_t> ssrc;
    double bitrate_priority = 1.0;
    Priority network_priority = Priority::kLow;
    std::optional<int> max_bitrate_bps;
    std::optional<int> min_bitrate_bps;
    std::optional<double> max_framerate;
    std::optional<double> scale_resolution_down_by;
    std::optional<std::string> scalability_mode;
    bool active = true;
    std::string rid;
};

struct RtpParameters {
    std::string transaction_id;
    std::string mid;
    std::vector<RtpCodecParameters> codecs;
    std::vector<RtpEncodingParameters> encodings;
    std::optional<DegradationPreference> degradation_preference;
};

struct RtpTransceiverInit {
    RtpTransceiverDirection direction = RtpTransceiverDirection::kSendRecv;
    std::vector<std::string> stream_ids;
    std::vector<RtpEncodingParameters> send_encodings;
};

} // namespace Halvoren::RTC
