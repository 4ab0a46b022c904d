/*
 * Converts between named resolutions, picture sizes, default bit rates and camera presets. Lookups
 * by named resolution share one table, kResolutions, and each has its own fallback for a value
 * without a row. The same table is walked from its large end to classify a free width and height,
 * so the order of its rows matters. The functions keep no state between calls.
 */
#include "capture/StreamUtils.h"

#include "video/VideoUtils.h"

#include <cmath>
#include <cstdint>

namespace Halvoren {

namespace StreamUtils {

namespace {

struct ResolutionRow {
    StreamVideoResolution resolution;
    int width;
    int height;
    const char* text;
    int bitRate;
};

// Rows must run from the smallest picture to the largest, with 480p first, for
// GetNearestResolutionForDimensions. Bit rates are bits per second: 768 * 1024 is 786432.
constexpr ResolutionRow kResolutions[] = {
    {k480p, 854, 480, "480p", 768 * 1024},
    {k720p, 1280, 720, "720p", 1536 * 1024},
    {k1080p, 1920, 1080, "1080p", 2048 * 1024},
    {k1440p, 2560, 1440, "2K", 2560 * 1024},
    {k2160p, 3840, 2160, "4K", 6000 * 1024},
};

const ResolutionRow* FindResolution(StreamVideoResolution resolution)
{
    for (const auto& row : kResolutions) {
        if (row.resolution == resolution)
            return &row;
    }
    return nullptr;
}

int64_t PixelCount(int width, int height)
{
    return int64_t(width) * int64_t(height);
}

} // namespace

std::string VideoResolutionToString(StreamVideoResolution resolution)
{
    const auto* row = FindResolution(resolution);
    return row ? row->text : "Other";
}

int GetResolutionHeight(StreamVideoResolution resolution)
{
    return static_cast<int>(resolution);
}

StreamVideoResolution GetResolutionWithHeight(int height)
{
    // Each enumerator equals its height, so listed heights convert exactly. Another height, say
    // 576, passes through as a value without a row, which later reads as "Other" and gets the 1536
    // * 1024 bit rate.
    return static_cast<StreamVideoResolution>(height);
}

// Leaves width and height untouched for a value without a row, kVideoResolutionNone included, so
// the caller has to set them beforehand.
void GetDimensionsForResolution(StreamVideoResolution resolution, int& width, int& height)
{
    if (const auto* row = FindResolution(resolution)) {
        width = row->width;
        height = row->height;
    }
}

StreamVideoResolution GetNearestResolutionForDimensions(int width, int height)
{
    // By pixel count, so a portrait picture gets the resolution of its landscape twin.
    const int64_t pixels = PixelCount(width, height);
    // Picks the largest row the picture fills, not the closest: 1600x900 has 1440000 pixels, under
    // the 2073600 of 1080p but over the 921600 of 720p, so it gives k720p. The 480p row is skipped
    // because it is the answer for whatever remains.
    for (auto it = std::rbegin(kResolutions); it != std::rend(kResolutions) - 1; ++it) {
        if (pixels >= PixelCount(it->width, it->height))
            return it->resolution;
    }
    return k480p;
}

int GetDefaultBitRateForResolution(StreamVideoResolution resolution)
{
    const auto* row = FindResolution(resolution);
    return row ? row->bitRate : 1536 * 1024;
}

int GetDefaultBitRateForResolution(int width, int height)
{
    return GetDefaultBitRateForResolution(GetNearestResolutionForDimensions(width, height));
}

int GetDefaultBitRateForFormat(StreamPixelFormat format, int height)
{
    // 1080 lines of 10-bit 4:2:2 give 6000 * 3.0 = 18000; a format without a case below keeps the
    // base.
    const int base = height <= 480 ? 1000 : height <= 720 ? 3000 : height <= 1080 ? 6000 : 9000;
    double factor = 1.0;
    switch (format) {
    case kStreamPixelFormat8Bit422:
        factor = 1.5;
        break;
    case kStreamPixelFormat8Bit444:
    case kStreamPixelFormat10Bit420:
        factor = 2.0;
        break;
    case kStreamPixelFormat10Bit422:
        factor = 3.0;
        break;
    case kStreamPixelFormat10Bit444:
        factor = 4.0;
        break;
    default:
        break;
    }
    return static_cast<int>(base * factor);
}

CameraQualityPreset GetCameraQualityPreset(StreamVideoResolution resolution)
{
    if (resolution == k480p)
        return kCameraQuality480p30;
    if (resolution == k1080p)
        return kCameraQuality1080p60;
    // 1440p, 2160p and none also land here, so converting to a preset and back can change the
    // resolution.
    return kCameraQuality720p30;
}

void GetCameraPropertiesFromQualityPreset(CameraQualityPreset preset, StreamVideoResolution& resolution,
                                          double& frameRate)
{
    switch (preset) {
    case kCameraQuality480p30:
        resolution = k480p;
        frameRate = 30.0;
        break;
    case kCameraQuality1080p60:
        resolution = k1080p;
        frameRate = 60.0;
        break;
    default:
        resolution = k720p;
        frameRate = 30.0;
        break;
    }
}

void ScaleResolutionProportionally(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight, int& width,
                                   int& height)
{
    VideoUtils::ScaleResolutionProportionally(sourceWidth, sourceHeight, maxWidth, maxHeight, width, height);
}

} // namespace StreamUtils
} // namespace Halvoren
