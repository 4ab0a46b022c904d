#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The choices a camera start makes over what the device offers: its format, frame interval and the
// size frames are delivered at. Pure functions over the lists a device enumerates.
namespace Halvoren::CameraFormats {

struct FrameInterval {
    int64_t numerator = 1; // seconds per frame, as a fraction
    int32_t denominator = 30;
    bool operator==(const FrameInterval&) const = default;
};

// Rates in frames per second; a discrete interval has minRate == maxRate.
struct FrameRateRange {
    double minRate = 0;
    double maxRate = 0;
    FrameInterval minInterval; // the interval of maxRate
    FrameInterval maxInterval; // the interval of minRate
};

struct Format {
    uint32_t pixelFormat = 0; // four-character code, as V4L2 names it
    int width = 0;
    int height = 0;
    std::vector<FrameRateRange> rates;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

uint32_t FourCC(char a, char b, char c, char d);
inline const uint32_t kNV12 = FourCC('N', 'V', '1', '2');
inline const uint32_t kYUYV = FourCC('Y', 'U', 'Y', 'V');
inline const uint32_t kMJPEG = FourCC('M', 'J', 'P', 'G');
std::string FourCCName(uint32_t code);
bool IsSupportedPixelFormat(uint32_t code);

// The formats to choose from: the NV12 ones when there are any (frames then need no decoding), else all.
std::vector<Format> Candidates(const std::vector<Format>& formats);
// The candidate closest to the target in aspect and area without exceeding its area; a later
// candidate wins a tie; the first candidate when none fits. Nothing for an empty list.
std::optional<size_t> ChooseFormat(const std::vector<Format>& candidates, int targetWidth, int targetHeight);
// The interval to ask for: 1/(the requested rate truncated) from the first range that holds it; else
// the last fixed range at or above the rate; else the current interval.
FrameInterval ChooseFrameInterval(const std::vector<FrameRateRange>& ranges, double requestedRate, FrameInterval current);
// The size frames are delivered at: fitted into the target by the side that exceeds it, never enlarged.
Size TargetSize(Size target, Size source);
// 480, 720, 1080 or 2160 from the heights a device offers (no 1440 step).
int MaxResolution(const std::vector<int>& heights);
// A device's identifier: FNV-1a of its bus info, modulo 0x7FFFFFFF, so it stays the same across
// runs and plugging in.
int DeviceIdentifier(const std::string& busInfo);

} // namespace Halvoren::CameraFormats
