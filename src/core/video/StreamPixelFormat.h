#pragma once

#include <cstdint>
#include <string>

namespace Halvoren {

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

// Size of a subsampled plane; the rounding acts on the magnitude so negative (flipped) heights halve
// like positive ones.
int GetSubsampledDimension(int value, int addend, int shift);

namespace StreamUtils {

std::string GetStreamPixelFormatName(StreamPixelFormat format);
// 10 for the 10-bit formats, else 8.
int GetPixelFormatBitDepth(StreamPixelFormat format);
// The chroma planes' shifts against the picture size; a format without planes leaves both unchanged.
void GetPixelFormatSubsampling(StreamPixelFormat format, int& horizontalShift, int& verticalShift);

} // namespace StreamUtils
} // namespace Halvoren
