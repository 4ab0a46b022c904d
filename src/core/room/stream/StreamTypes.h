#pragma once

#include <cstdint>

namespace Halvoren {

// A resolution named by its picture height.
enum StreamVideoResolution : int32_t {
    k480p = 480,
    k720p = 720,
    k1080p = 1080,
    k1440p = 1440,
    k2160p = 2160,
};

// Values 1 to 6 equal the planar PixelFormat values of the frame buffers; 0 is the source's own format.
enum StreamPixelFormat : int32_t {
    kStreamPixelFormatNone = 0,
    kStreamPixelFormat8Bit420 = 1,
    kStreamPixelFormat8Bit422 = 2,
    kStreamPixelFormat8Bit444 = 3,
    kStreamPixelFormat10Bit420 = 4,
    kStreamPixelFormat10Bit422 = 5,
    kStreamPixelFormat10Bit444 = 6,
};

// Quality choice of the participant camera: 480p30, 720p30, 1080p60.
enum CameraQualityPreset : int32_t {
    kCameraQuality480p30 = 0,
    kCameraQuality720p30 = 1,
    kCameraQuality1080p60 = 2,
};

} // namespace Halvoren
