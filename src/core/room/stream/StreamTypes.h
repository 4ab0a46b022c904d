#pragma once

#include <cstdint>

#include "video/StreamPixelFormat.h"

namespace Halvoren {

// A resolution named by its picture height.
enum StreamVideoResolution : int32_t {
    k480p = 480,
    k720p = 720,
    k1080p = 1080,
    k1440p = 1440,
    k2160p = 2160,
};

// Quality choice of the participant camera: 480p30, 720p30, 1080p60.
enum CameraQualityPreset : int32_t {
    kCameraQuality480p30 = 0,
    kCameraQuality720p30 = 1,
    kCameraQuality1080p60 = 2,
};

} // namespace Halvoren
