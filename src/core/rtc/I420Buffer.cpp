/*
 * Allocates, copies, rotates, scales and blanks 8-bit pictures with half-size chroma planes,
 * leaving copying, rotation and scaling to libyuv. All allocation goes through the Create overload
 * that takes strides, whose size check makes Copy, Rotate and CropAndScale return null as well.
 * CropAndScale allocates the target and lets CropAndScaleFrom fill it; ScaleFrom is the same step
 * with the whole source as the crop.
 */
#include "rtc/I420Buffer.h"
#include "rtc/RefCountedObject.h"

#include <libyuv/convert.h>
#include <libyuv/planar_functions.h>
#include <libyuv/rotate.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cstring>

namespace Halvoren::RTC {

namespace {
// Rounds up so that an odd last column or row still has chroma: a width of 5 needs 3 samples,
// where plain division would give 2.
int ChromaWidthOf(int width) { return (width + 1) / 2; }
int ChromaHeightOf(int height) { return (height + 1) / 2; }
} // namespace

I420Buffer::I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v)
    : PlanarYuvStorage(width, height, stride_y, stride_u, stride_v, ChromaHeightOf(height))
{
}

scoped_refptr<I420Buffer> I420Buffer::Create(int width, int height)
{
    return Create(width, height, width, ChromaWidthOf(width), ChromaWidthOf(width));
}

scoped_refptr<I420Buffer> I420Buffer::Create(int width, int height, int stride_y, int stride_u, int stride_v)
{
    // Passing the smaller chroma stride lets one check cover both planes.
    if (!ValidSize(width, height, stride_y, std::min(stride_u, stride_v), ChromaWidthOf(width)))
        return nullptr;
    return make_ref_counted<I420Buffer>(width, height, stride_y, stride_u, stride_v);
}

scoped_refptr<I420Buffer> I420Buffer::Copy(const I420BufferInterface& source)
{
    return Copy(source.width(), source.height(), source.DataY(), source.StrideY(), source.DataU(),
                source.StrideU(), source.DataV(), source.StrideV());
}

scoped_refptr<I420Buffer> I420Buffer::Copy(int width, int height, const uint8_t* data_y, int stride_y, const uint8_t* data_u,
                                 int stride_u, const uint8_t* data_v, int stride_v)
{
    // The copy gets strides without padding, whatever the source's strides are.
    auto buffer = Create(width, height);
    if (!buffer)
        return nullptr;
    libyuv::I420Copy(data_y, stride_y, data_u, stride_u, data_v, stride_v, buffer->MutableDataY(), buffer->StrideY(),
                  buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(), width,
                  height);
    return buffer;
}

scoped_refptr<I420Buffer> I420Buffer::Rotate(const I420BufferInterface& source, VideoRotation rotation)
{
    // A quarter turn swaps the sides: 1280x720 rotated by 90 needs a 720x1280 target. The libyuv
    // call below still takes the source's width and height.
    const bool swap = rotation == kVideoRotation_90 || rotation == kVideoRotation_270;
    auto buffer = Create(swap ? source.height() : source.width(), swap ? source.width() : source.height());
    if (!buffer)
        return nullptr;
    // The cast requires VideoRotation to use the same numbers as libyuv's RotationMode, which are
    // the degrees 0, 90, 180 and 270.
    libyuv::I420Rotate(source.DataY(), source.StrideY(), source.DataU(), source.StrideU(), source.DataV(),
                       source.StrideV(), buffer->MutableDataY(), buffer->StrideY(), buffer->MutableDataU(),
                       buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(), source.width(),
                       source.height(), static_cast<libyuv::RotationMode>(rotation));
    return buffer;
}

// Writes luma 16 and chroma 128 row by row, only across the visible width, so stride padding keeps
// its contents. The size_t casts keep the row offsets from overflowing int.
void I420Buffer::SetBlack(I420Buffer* buffer)
{
    const int chromaHeight = buffer->ChromaHeight();
    for (int row = 0; row < buffer->height(); ++row)
        std::fill_n(buffer->MutableDataY() + size_t(row) * buffer->StrideY(), buffer->width(), uint8_t(16));
    for (int row = 0; row < chromaHeight; ++row) {
        std::fill_n(buffer->MutableDataU() + size_t(row) * buffer->StrideU(), buffer->ChromaWidth(), uint8_t(128));
        std::fill_n(buffer->MutableDataV() + size_t(row) * buffer->StrideV(), buffer->ChromaWidth(), uint8_t(128));
    }
}

void I420Buffer::InitializeData()
{
    // One memset starting at the Y plane clears all three, which depends on U and V following it
    // without gaps in the same allocation.
    const size_t samples = size_t(StrideY()) * height() + (size_t(StrideU()) + StrideV()) * ChromaHeight();
    std::memset(MutableDataY(), 0, samples * sizeof(uint8_t));
}

void I420Buffer::CropAndScaleFrom(const I420BufferInterface& source, int offset_x, int offset_y, int crop_width, int crop_height)
{
    // Keep the crop inside the source and on chroma sample boundaries.
    offset_x = std::clamp(offset_x, 0, source.width() - 1);
    offset_y = std::clamp(offset_y, 0, source.height() - 1);
    // Rounding down to even keeps luma and chroma aligned. Offset 5 becomes 4 with chroma offset
    // 2; left at 5, luma would start one pixel after the area its first chroma sample covers.
    offset_x = offset_x & ~1;
    offset_y = offset_y & ~1;
    // The size is limited after rounding because the room left depends on the final offset. With a
    // source width of 640, an offset of 701 becomes 639, then 638, leaving a crop width of at most
    // 2.
    crop_width = std::clamp(crop_width, 1, source.width() - offset_x);
    crop_height = std::clamp(crop_height, 1, source.height() - offset_y);
    const int uvOffsetX = offset_x / 2;
    const int uvOffsetY = offset_y / 2;
    const uint8_t* y = source.DataY() + size_t(source.StrideY()) * offset_y + offset_x;
    const uint8_t* u = source.DataU() + size_t(source.StrideU()) * uvOffsetY + uvOffsetX;
    const uint8_t* v = source.DataV() + size_t(source.StrideV()) * uvOffsetY + uvOffsetX;
    // The crop is stretched to this buffer's full size without keeping its proportions: 640x480
    // into 320x320 is squeezed horizontally.
    libyuv::I420Scale(y, source.StrideY(), u, source.StrideU(), v, source.StrideV(), crop_width, crop_height,
                  MutableDataY(), StrideY(), MutableDataU(), StrideU(), MutableDataV(), StrideV(), width(),
                  height(), libyuv::kFilterBox);
}

void I420Buffer::ScaleFrom(const I420BufferInterface& source)
{
    CropAndScaleFrom(source, 0, 0, source.width(), source.height());
}

scoped_refptr<VideoFrameBuffer> I420Buffer::CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                   int scaled_width, int scaled_height)
{
    // Crop values are clamped later, but the target size is not: one that Create refuses gives
    // null.
    auto result = Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->CropAndScaleFrom(*this, offset_x, offset_y, crop_width, crop_height);
    return result;
}

} // namespace Halvoren::RTC
