/*
 * Answers questions about stream pixel formats (name, bit depth, chroma shifts) and rounds picture
 * sizes to those of subsampled planes; the functions share no state and depend only on their
 * arguments.
 */
#include "video/StreamPixelFormat.h"

namespace Halvoren {

int GetSubsampledDimension(int value, int addend, int shift)
{
    if (value >= 0)
        return (value + addend) >> shift;
    // With addend 1 and shift 1, -5 gives -((1 + 5) >> 1) = -3, the mirror of 5 giving 3; shifting
    // -5 + 1 directly would give -2.
    return -((addend - value) >> shift);
}

namespace StreamUtils {

std::string GetStreamPixelFormatName(StreamPixelFormat format)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
        return "8-bit 4:2:0";
    case kStreamPixelFormat8Bit422:
        return "8-bit 4:2:2";
    case kStreamPixelFormat8Bit444:
        return "8-bit 4:4:4";
    case kStreamPixelFormat10Bit420:
        return "10-bit 4:2:0";
    case kStreamPixelFormat10Bit422:
        return "10-bit 4:2:2";
    case kStreamPixelFormat10Bit444:
        return "10-bit 4:4:4";
    default:
        return "Unknown";
    }
}

int GetPixelFormatBitDepth(StreamPixelFormat format)
{
    // The range test needs the 10-bit enumerators to stay consecutive; kStreamPixelFormatNone
    // falls outside it and yields 8.
    return format >= kStreamPixelFormat10Bit420 && format <= kStreamPixelFormat10Bit444 ? 10 : 8;
}

void GetPixelFormatSubsampling(StreamPixelFormat format, int& horizontalShift, int& verticalShift)
{
    switch (format) {
    case kStreamPixelFormat8Bit420:
    case kStreamPixelFormat10Bit420:
        horizontalShift = 1;
        verticalShift = 1;
        break;
    case kStreamPixelFormat8Bit422:
    case kStreamPixelFormat10Bit422:
        horizontalShift = 1;
        verticalShift = 0;
        break;
    case kStreamPixelFormat8Bit444:
    case kStreamPixelFormat10Bit444:
        horizontalShift = 0;
        verticalShift = 0;
        break;
    // Nothing is written here, so callers must give both shifts a value beforehand.
    default:
        break;
    }
}

} // namespace StreamUtils
} // namespace Halvoren
