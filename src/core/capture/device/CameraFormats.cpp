/*
 * Settles by plain arithmetic how a camera is opened, touching no device and keeping no state
 * between calls. A session narrows the device's list with Candidates, passes the result to
 * ChooseFormat, takes the interval from the chosen format's rates and sizes its output with
 * TargetSize. The index from ChooseFormat belongs to the narrowed list, not to the device's own.
 */
#include "capture/device/CameraFormats.h"

#include <cmath>

namespace Halvoren::CameraFormats {

uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

std::string FourCCName(uint32_t code)
{
    std::string name;
    for (int shift = 0; shift < 32; shift += 8) {
        const char c = char((code >> shift) & 0xFF);
        name += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return name;
}

bool IsSupportedPixelFormat(uint32_t code)
{
    return code == kNV12 || code == kYUYV || code == kMJPEG;
}

std::vector<Format> Candidates(const std::vector<Format>& formats)
{
    std::vector<Format> nv12;
    for (const auto& format : formats)
        if (format.pixelFormat == kNV12)
            nv12.push_back(format);
    return nv12.empty() ? formats : nv12;
}

std::optional<size_t> ChooseFormat(const std::vector<Format>& candidates, int targetWidth, int targetHeight)
{
    if (candidates.empty())
        return std::nullopt;
    const double targetAspect = targetHeight > 0 ? double(targetWidth) / targetHeight : 0.0;
    const double targetArea = double(targetWidth) * targetHeight;
    size_t chosen = 0;
    double bestAspect = targetAspect;
    double bestArea = targetArea;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double area = double(candidates[i].width) * candidates[i].height;
        if (area > targetArea || candidates[i].height <= 0)
            continue;
        const double aspect = std::abs(double(candidates[i].width) / candidates[i].height - targetAspect);
        const double areaDistance = std::abs(area - targetArea);
        // A candidate must be no worse in both distances. For a 1280x720 target, 640x360 is taken
        // first (aspect off by 0, area by 691200); 960x720 is nearer in area but 0.44 off in
        // aspect, so it loses.
        if (aspect <= bestAspect && areaDistance <= bestArea) {
            chosen = i;
            bestAspect = aspect;
            bestArea = areaDistance;
        }
    }
    return chosen;
}

FrameInterval ChooseFrameInterval(const std::vector<FrameRateRange>& ranges, double requestedRate, FrameInterval current)
{
    FrameInterval chosen = current;
    for (const auto& range : ranges) {
        if (range.minRate <= requestedRate && requestedRate <= range.maxRate) {
            // 29.97 in a range of 15 to 30 becomes 1/29. A rate below 1 truncates to 0, which
            // cannot be a denominator, so the interval held so far is returned.
            const auto rate = static_cast<int32_t>(requestedRate);
            return rate > 0 ? FrameInterval {1, rate} : chosen;
        }
        if (range.minRate == range.maxRate && range.minRate >= requestedRate)
            chosen = range.minInterval;
    }
    return chosen;
}

Size TargetSize(Size target, Size source)
{
    // Products are taken in 64 bits so large sizes do not overflow. For a 1280x720 target,
    // 1920x1080 becomes 1280x720 and 1080x1920 becomes 405x720.
    if (int64_t(source.width) * source.height > int64_t(target.width) * target.height) {
        if (source.width > target.width)
            return {target.width, int(int64_t(target.width) * source.height / source.width)};
        if (source.height > target.height)
            return {int(int64_t(target.height) * source.width / source.height), target.height};
    }
    return source;
}

int MaxResolution(const std::vector<int>& heights)
{
    int result = 480;
    for (int height : heights) {
        // The result only ever rises, so the order of the heights does not matter: 1440 gives
        // 1080, and a 720 after it changes nothing.
        if (height >= 2160 && result < 2160)
            result = 2160;
        else if (height >= 1080 && result < 1080)
            result = 1080;
        else if (result <= 720 && height >= 720)
            result = 720;
    }
    return result;
}

int DeviceIdentifier(const std::string& busInfo)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : busInfo) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The result lies between 0 and 0x7FFFFFFE, so it can never equal the -1 that stands for no
    // device.
    return static_cast<int>(hash % 0x7FFFFFFFull);
}

} // namespace Halvoren::CameraFormats
