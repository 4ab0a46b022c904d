/*
 * Holds the table of pixel-format codes and the steps for those swscale does not handle itself.
 * FindFormat returns an entry, whose plane count, shifts and byte sizes describe the caller's
 * buffer while swsFormat names what swscale sees. Where an entry has unpack and pack steps, thin
 * adapters view the intermediate as 16-bit planes and pass it to the packed-pixel kernels with the
 * shared thread pool; only YV12 is a plain plane copy.
 */
#include "video/TessalineFormats.h"

#include "video/PackedPixels.h"
#include "video/VideoFrameTransformer.h"

#include <array>
#include <cstring>

namespace Tessaline::Detail {

namespace {

using namespace Halvoren::PackedPixels;

Halvoren::ThreadPool* SharedPool()
{
    // The pool lives as long as the room; a converter without one runs on its caller's thread.
    return Halvoren::VideoFrameTransformer::GetThreadPool().get();
}

// The card layouts, through the kernels capture and playout use. Intermediates: v210 as
// YUV422P10 (Y, Cb, Cr), the RGB layouts as swscale's GBRP10 / GBRP12 (planes G, B, R).
Planes16 YUVPlanes(const Planes& image)
{
    // Image strides are in bytes and these in 16-bit samples: a stride of 3840 bytes becomes 1920.
    return {{reinterpret_cast<uint16_t*>(image.data[0]), reinterpret_cast<uint16_t*>(image.data[1]),
             reinterpret_cast<uint16_t*>(image.data[2])},
            {image.stride[0] / 2, image.stride[1] / 2, image.stride[2] / 2}};
}

Planes16 GBRPlanes(const Planes& image)
{
    // swscale's planes 0, 1, 2 are G, B, R, so taking 2, 0, 1 gives R, G, B. Each stride has to be
    // picked in the same order as its plane.
    return {{reinterpret_cast<uint16_t*>(image.data[2]), reinterpret_cast<uint16_t*>(image.data[0]),
             reinterpret_cast<uint16_t*>(image.data[1])},
            {image.stride[2] / 2, image.stride[0] / 2, image.stride[1] / 2}};
}

ConstPlanes16 Const(const Planes16& planes)
{
    return {{planes.planes[0], planes.planes[1], planes.planes[2]}, planes.strides};
}

void UnpackV210Code(const Planes& source, uint32_t width, uint32_t height, const Planes& intermediate)
{
    // v210 has a single plane, so only data[0] is read. Its stride stays in bytes, unlike those of
    // the 16-bit planes beside it.
    UnpackV210(source.data[0], size_t(source.stride[0]), int(width), int(height), YUVPlanes(intermediate),
               SharedPool());
}

void PackV210Code(const Planes& intermediate, uint32_t width, uint32_t height, const Planes& target)
{
    PackV210(Const(YUVPlanes(intermediate)), target.data[0], size_t(target.stride[0]), int(width), int(height),
             SharedPool());
}

// The layout is a template argument because UnpackFunction has no parameter for it; each instance
// is a plain function the table can point to.
template <RGB10Layout layout>
void UnpackRGB10Code(const Planes& source, uint32_t width, uint32_t height, const Planes& intermediate)
{
    UnpackRGB10(layout, source.data[0], size_t(source.stride[0]), int(width), int(height), GBRPlanes(intermediate),
                SharedPool());
}

template <RGB10Layout layout>
void PackRGB10Code(const Planes& intermediate, uint32_t width, uint32_t height, const Planes& target)
{
    PackRGB10(layout, Const(GBRPlanes(intermediate)), target.data[0], size_t(target.stride[0]), int(width),
              int(height), SharedPool());
}

template <RGB12Layout layout>
void UnpackRGB12Code(const Planes& source, uint32_t width, uint32_t height, const Planes& intermediate)
{
    UnpackRGB12(layout, source.data[0], size_t(source.stride[0]), int(width), int(height), GBRPlanes(intermediate),
                SharedPool());
}

template <RGB12Layout layout>
void PackRGB12Code(const Planes& intermediate, uint32_t width, uint32_t height, const Planes& target)
{
    PackRGB12(layout, Const(GBRPlanes(intermediate)), target.data[0], size_t(target.stride[0]), int(width),
              int(height), SharedPool());
}

// YV12 is I420 with its chroma planes swapped: the same copy serves both directions.
void SwapChromaPlanes(const Planes& from, uint32_t width, uint32_t height, const Planes& to)
{
    // Rounded up as RowBytes and PlaneRows do for a shift of 1, so a 5×5 picture has 3×3 samples
    // in each chroma plane.
    const uint32_t chromaWidth = (width + 1) / 2;
    const uint32_t chromaHeight = (height + 1) / 2;
    auto copy = [](const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, uint32_t w, uint32_t h) {
        for (uint32_t row = 0; row < h; ++row)
            std::memcpy(target + size_t(row) * targetStride, source + size_t(row) * sourceStride, w);
    };
    copy(from.data[0], from.stride[0], to.data[0], to.stride[0], width, height);
    // Unpacking moves the caller's Cr from plane 1 to plane 2, and packing moves it back.
    copy(from.data[1], from.stride[1], to.data[2], to.stride[2], chromaWidth, chromaHeight);
    copy(from.data[2], from.stride[2], to.data[1], to.stride[1], chromaWidth, chromaHeight);
}

// v210 stores 6 pixels in 16 bytes, which no whole number of bytes per pixel can express, hence a
// function and {0, 0} in the table.
uint64_t V210Row(int, uint32_t width)
{
    return V210MinRowBytes(int(width));
}

// Three 12-bit samples make 36 bits, or 4.5 bytes per pixel, so this needs a function too.
uint64_t RGB12Row(int, uint32_t width)
{
    return RGB12MinRowBytes(int(width));
}

// One row per code taken; add a row (and the unpack or pack step it needs) to take another code.
const std::array kFormats = {
    FormatEntry{kPixelFormatBGRA8, AV_PIX_FMT_BGRA, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatRGBA8, AV_PIX_FMT_RGBA, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatYV12, AV_PIX_FMT_YUV420P, 3, 1, 1, {1, 1}, SwapChromaPlanes, SwapChromaPlanes},
    FormatEntry{kPixelFormatP210, AV_PIX_FMT_P210LE, 2, 1, 0, {2, 4}},
    FormatEntry{kPixelFormatP216, AV_PIX_FMT_P216LE, 2, 1, 0, {2, 4}},
    FormatEntry{kPixelFormatARGB8, AV_PIX_FMT_ARGB, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatYUV420P8, AV_PIX_FMT_YUV420P, 3, 1, 1, {1, 1}},
    FormatEntry{kPixelFormatYUV422P8, AV_PIX_FMT_YUV422P, 3, 1, 0, {1, 1}},
    FormatEntry{kPixelFormatYUV444P8, AV_PIX_FMT_YUV444P, 3, 0, 0, {1, 1}},
    FormatEntry{kPixelFormatNV12, AV_PIX_FMT_NV12, 2, 1, 1, {1, 2}},
    FormatEntry{kPixelFormatUYVY, AV_PIX_FMT_UYVY422, 1, 0, 0, {2, 0}},
    FormatEntry{kPixelFormatX2RGB10, AV_PIX_FMT_X2RGB10LE, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatX2BGR10, AV_PIX_FMT_X2BGR10LE, 1, 0, 0, {4, 0}},
    FormatEntry{kPixelFormatYUV420P10, AV_PIX_FMT_YUV420P10LE, 3, 1, 1, {2, 2}},
    FormatEntry{kPixelFormatYUV422P10, AV_PIX_FMT_YUV422P10LE, 3, 1, 0, {2, 2}},
    FormatEntry{kPixelFormatYUV444P10, AV_PIX_FMT_YUV444P10LE, 3, 0, 0, {2, 2}},
    FormatEntry{kPixelFormatP410, AV_PIX_FMT_P410LE, 2, 0, 0, {2, 4}},
    FormatEntry{kPixelFormatRGB10BE, AV_PIX_FMT_GBRP10LE, 1, 0, 0, {4, 0}, UnpackRGB10Code<RGB10Layout::kR10b>,
                PackRGB10Code<RGB10Layout::kR10b>},
    FormatEntry{kPixelFormatRGB10LE, AV_PIX_FMT_GBRP10LE, 1, 0, 0, {4, 0}, UnpackRGB10Code<RGB10Layout::kR10l>,
                PackRGB10Code<RGB10Layout::kR10l>},
    FormatEntry{kPixelFormatR210, AV_PIX_FMT_GBRP10LE, 1, 0, 0, {4, 0}, UnpackRGB10Code<RGB10Layout::kR210>,
                PackRGB10Code<RGB10Layout::kR210>},
    FormatEntry{kPixelFormatV210, AV_PIX_FMT_YUV422P10LE, 1, 0, 0, {0, 0}, UnpackV210Code, PackV210Code, V210Row},
    FormatEntry{kPixelFormatRGB12BE, AV_PIX_FMT_GBRP12LE, 1, 0, 0, {0, 0}, UnpackRGB12Code<RGB12Layout::kR12B>,
                PackRGB12Code<RGB12Layout::kR12B>, RGB12Row},
    FormatEntry{kPixelFormatRGB12LE, AV_PIX_FMT_GBRP12LE, 1, 0, 0, {0, 0}, UnpackRGB12Code<RGB12Layout::kR12L>,
                PackRGB12Code<RGB12Layout::kR12L>, RGB12Row},
};

} // namespace

// A linear search that hands out a pointer into the static table, so callers must not free it. In
// the P210 entry, {2, 4} with shifts 1 and 0 means 1920 × 2 = 3840 bytes per luma row and 960 × 4
// = 3840 per chroma row at 1920×1080, with 1080 rows in each plane.
const FormatEntry* FindFormat(uint32_t code)
{
    for (const auto& entry : kFormats)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

} // namespace Tessaline::Detail
