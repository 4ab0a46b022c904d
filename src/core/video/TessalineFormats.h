#pragma once

#include "video/Tessaline.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

// The pixel-format codes the CPU converter takes, each with the swscale layout it is read or written
// as. A code swscale has no layout for names an intermediate layout and the function that unpacks
// the code into it (source side) or packs it from it (target side).
namespace Tessaline::Detail {

struct Planes {
    uint8_t* data[4] = {};
    int stride[4] = {};
};

// Unpack: the code's planes → an image of the entry's swsFormat, both width × height.
using UnpackFunction = void (*)(const Planes& source, uint32_t width, uint32_t height, const Planes& intermediate);
// Pack: an image of the entry's swsFormat → the code's planes.
using PackFunction = void (*)(const Planes& intermediate, uint32_t width, uint32_t height, const Planes& target);
// Bytes one row of a plane needs at the given picture width (for layouts not counted in whole
// bytes per pixel).
using RowBytesFunction = uint64_t (*)(int plane, uint32_t width);

struct FormatEntry {
    uint32_t code;
    AVPixelFormat swsFormat;
    int planeCount;
    int chromaShiftX;
    int chromaShiftY;
    // Bytes per pixel of plane 0 and of the other planes (at their own, subsampled, width).
    int bytesPerPixel[2];
    // Set only for codes swscale cannot read or write directly.
    UnpackFunction unpack = nullptr;
    PackFunction pack = nullptr;
    RowBytesFunction rowBytes = nullptr;
};

// Null for a code the converter does not take.
const FormatEntry* FindFormat(uint32_t code);

} // namespace Tessaline::Detail
