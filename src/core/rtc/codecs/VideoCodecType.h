/*
 * Defines the codec types, frame types and integer result codes that encoders and decoders share.
 */
#pragma once

namespace Halvoren::RTC {

// A new codec also needs a case in CodecTypeToPayloadString and an entry in the list that
// PayloadStringToCodecType walks.
enum VideoCodecType {
    kVideoCodecGeneric = 0,
    kVideoCodecVP8,
    kVideoCodecVP9,
    kVideoCodecAV1,
    kVideoCodecH264,
    kVideoCodecH265,
};

// Returns a string literal, so the caller must not free it and may keep the pointer.
const char* CodecTypeToPayloadString(VideoCodecType type);
// Unknown names give kVideoCodecGeneric.
VideoCodecType PayloadStringToCodecType(const char* name);

enum class VideoFrameType {
    kEmptyFrame = 0,
    kAudioFrameSpeech = 1,
    kAudioFrameCN = 2,
    kVideoFrameKey = 3,
    kVideoFrameDelta = 4,
};

// Encoder and decoder results.
inline constexpr int WEBRTC_VIDEO_CODEC_TARGET_BITRATE_OVERSHOOT = 5;
// The errors are negative and the other results zero or above, so a test for unequal to
// WEBRTC_VIDEO_CODEC_OK also catches results that are not errors, such as this one.
inline constexpr int WEBRTC_VIDEO_CODEC_OK_REQUEST_KEYFRAME = 4;
inline constexpr int WEBRTC_VIDEO_CODEC_NO_OUTPUT = 1;
inline constexpr int WEBRTC_VIDEO_CODEC_OK = 0;
inline constexpr int WEBRTC_VIDEO_CODEC_ERROR = -1;
inline constexpr int WEBRTC_VIDEO_CODEC_MEMORY = -3;
inline constexpr int WEBRTC_VIDEO_CODEC_ERR_PARAMETER = -4;
inline constexpr int WEBRTC_VIDEO_CODEC_TIMEOUT = -6;
inline constexpr int WEBRTC_VIDEO_CODEC_UNINITIALIZED = -7;
inline constexpr int WEBRTC_VIDEO_CODEC_FALLBACK_SOFTWARE = -13;
inline constexpr int WEBRTC_VIDEO_CODEC_ERR_SIMULCAST_PARAMETERS_NOT_SUPPORTED = -15;
inline constexpr int WEBRTC_VIDEO_CODEC_ENCODER_FAILURE = -16;

} // namespace Halvoren::RTC
