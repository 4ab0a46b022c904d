#pragma once

#include <cstdint>

#include "video/StreamPixelFormat.h"

namespace Halvoren {

// A resolution named by its picture height.
enum StreamVideoResolution : int32_t {
    kVideoResolutionNone = 0,
    k480p = 480,
    k720p = 720,
    k1080p = 1080,
    k1440p = 1440,
    k2160p = 2160,
};

// The codecs a stream may be sent with; 0 is the configured default.
enum class VideoCodec : int32_t { None = 0, VP8 = 1, VP9 = 2, AV1 = 3, H264 = 4, H265 = 5 };
enum class AudioCodec : int32_t { None = 0, Opus = 1, LPCM = 2 };

// The editing application of an editor-input stream.
enum OVLSourceType : int32_t {
    kOVLSourceTest = 0,
    kOVLSourceAvid = 1,
    kOVLSourcePremierePro = 2,
};

// Quality choice of the participant camera: 480p30, 720p30, 1080p60.
enum CameraQualityPreset : int32_t {
    kCameraQuality480p30 = 0,
    kCameraQuality720p30 = 1,
    kCameraQuality1080p60 = 2,
};

} // namespace Halvoren
