#pragma once

#include <cstdint>

namespace Halvoren {

// Plane layouts of the frame transformer. Y′CbCr planes are Y, Cb, Cr; RGB planes are R, G, B; a
// fourth plane (alpha) may follow and is not converted.
enum VFTPixelFormat : int32_t {
    kVFTPixelFormatNone = 0,
    kVFTPixelFormatYUV410P8 = 1,
    kVFTPixelFormatYUV411P8 = 2,
    kVFTPixelFormatYUV420P8 = 3,
    kVFTPixelFormatYUV422P8 = 4,
    kVFTPixelFormatYUV440P8 = 5,
    kVFTPixelFormatYUV444P8 = 6,
    kVFTPixelFormatYUV420P9 = 7,
    kVFTPixelFormatYUV422P9 = 8,
    kVFTPixelFormatYUV444P9 = 9,
    kVFTPixelFormatYUV420P10 = 10,
    kVFTPixelFormatYUV422P10 = 11,
    kVFTPixelFormatYUV440P10 = 12,
    kVFTPixelFormatYUV444P10 = 13,
    kVFTPixelFormatYUV420P12 = 14,
    kVFTPixelFormatYUV422P12 = 15,
    kVFTPixelFormatYUV440P12 = 16,
    kVFTPixelFormatYUV444P12 = 17,
    kVFTPixelFormatYUV420P14 = 18,
    kVFTPixelFormatYUV422P14 = 19,
    kVFTPixelFormatYUV444P14 = 20,
    kVFTPixelFormatYUV420P16 = 21,
    kVFTPixelFormatYUV422P16 = 22,
    kVFTPixelFormatYUV444P16 = 23,
    kVFTPixelFormatRGBP8 = 24,
    kVFTPixelFormatRGBP9 = 25,
    kVFTPixelFormatRGBP10 = 26,
    kVFTPixelFormatRGBP12 = 27,
    kVFTPixelFormatRGBP14 = 28,
    kVFTPixelFormatRGBP16 = 29,
    kVFTPixelFormatRGBPF32 = 30,
};

struct VFTPixelFormatDescriptor {
    enum ScalingMode : int32_t {
        kScalingModeStretch = 0,
        // Only shrinks a picture larger than the target; nothing in the system uses it.
        kScalingModeShrinkOnly = 1,
        // Largest size that keeps the aspect inside the target, centred on black.
        kScalingModeFit = 2,
    };

    int chromaHorizontalShift;
    int chromaVerticalShift;
    int bitDepth;
    int planeCount;
    int sampleType;   // 0 bytes, 1 16-bit words (values in the low bits), 2 32-bit floats
    int colorFamily;  // 0 grey, 1 Y′CbCr, 2 RGB
    bool alpha;
};

} // namespace Halvoren
