/*
 * Allocates, copies, converts, blackens and scales 8-bit 4:2:2 pictures, whose chroma planes have
 * half the width but the full height of the luma plane. Buffers come from the static Create and
 * Copy calls, which check the size before requesting memory and return null when it is refused.
 * Plane layout and ownership stay in PlanarYuvStorage, while libyuv does the copying, conversion
 * and scaling on plane pointers and strides. Scaling and cropping both end in CropAndScaleFrom,
 * which fills a destination that already has its final size.
 */
#include "rtc/I422Buffer.h"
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
// Rounds up so that an odd last column still gets a chroma sample: width 5 gives 3, width 4 gives
// 2.
int ChromaWidthOf(int width) { return (width + 1) / 2; }
// 4:2:2 halves chroma horizontally only, so 720 luma rows come with 720 chroma rows.
int ChromaHeightOf(int height) { return height; }
} // namespace

I422Buffer::I422Buffer(int width, int height, int stride_y, int stride_u, int stride_v)
    : PlanarYuvStorage(width, height, stride_y, stride_u, stride_v, ChromaHeightOf(height))
{
}

scoped_refptr<I422Buffer> I422Buffer::Create(int width, int height)
{
    return Create(width, height, width, ChromaWidthOf(width), ChromaWidthOf(width));
}

scoped_refptr<I422Buffer> I422Buffer::Create(int width, int height, int stride_y, int stride_u, int stride_v)
{
    // The constructor checks nothing itself, so this test has to come first. For width 5, stride_y
    // must be at least 5 and both chroma strides at least 3.
    if (!ValidSize(width, height, stride_y, std::min(stride_u, stride_v), ChromaWidthOf(width)))
        return nullptr;
    return make_ref_counted<I422Buffer>(width, height, stride_y, stride_u, stride_v);
}

scoped_refptr<I422Buffer> I422Buffer::Copy(const I422BufferInterface& source)
{
    return Copy(source.width(), source.height(), source.DataY(), source.StrideY(), source.DataU(),
                source.StrideU(), source.DataV(), source.StrideV());
}

scoped_refptr<I422Buffer> I422Buffer::Copy(int width, int height, const uint8_t* data_y, int stride_y, const uint8_t* data_u,
                                 int stride_u, const uint8_t* data_v, int stride_v)
{
    // The copy gets packed strides whatever the source uses, so padding in the source rows is
    // dropped.
    auto buffer = Create(width, height);
    if (!buffer)
        return nullptr;
    libyuv::I422Copy(data_y, stride_y, data_u, stride_u, data_v, stride_v, buffer->MutableDataY(), buffer->StrideY(),
                  buffer->MutableDataU(), buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(), width,
                  height);
    return buffer;
}

scoped_refptr<I420BufferInterface> I422Buffer::ToI420()
{
    auto i420 = I420Buffer::Create(width(), height());
    if (!i420)
        return nullptr;
    // Luma keeps its size while the chroma rows are halved: 720 rows per chroma plane become 360.
    libyuv::I422ToI420(DataY(), StrideY(), DataU(), StrideU(), DataV(), StrideV(), i420->MutableDataY(),
                    i420->StrideY(), i420->MutableDataU(), i420->StrideU(), i420->MutableDataV(), i420->StrideV(),
                    width(), height());
    return i420;
}

void I422Buffer::SetBlack(I422Buffer* buffer)
{
    const int chromaHeight = buffer->ChromaHeight();
    for (int row = 0; row < buffer->height(); ++row)
        std::fill_n(buffer->MutableDataY() + size_t(row) * buffer->StrideY(), buffer->width(), uint8_t(16));
    for (int row = 0; row < chromaHeight; ++row) {
        // 128 is the zero point of 8-bit chroma, so no colour remains. The fills stop at the
        // visible width and leave row padding as it was.
        std::fill_n(buffer->MutableDataU() + size_t(row) * buffer->StrideU(), buffer->ChromaWidth(), uint8_t(128));
        std::fill_n(buffer->MutableDataV() + size_t(row) * buffer->StrideV(), buffer->ChromaWidth(), uint8_t(128));
    }
}

void I422Buffer::InitializeData()
{
    // Has to match the size allocated by the constructor. One memset can cover all planes because
    // they are contiguous: a packed 1280x720 buffer is 921600 + (640 + 640) * 720 = 1843200 bytes.
    const size_t samples = size_t(StrideY()) * height() + (size_t(StrideU()) + StrideV()) * ChromaHeight();
    std::memset(MutableDataY(), 0, samples * sizeof(uint8_t));
}

void I422Buffer::CropAndScaleFrom(const I422BufferInterface& source, int offset_x, int offset_y, int crop_width, int crop_height)
{
    // Keep the crop inside the source and on chroma sample boundaries.
    offset_x = std::clamp(offset_x, 0, source.width() - 1);
    offset_y = std::clamp(offset_y, 0, source.height() - 1);
    // One chroma sample spans two columns, so an odd offset is rounded down: 5 becomes 4, and
    // chroma then starts at column 2.
    offset_x = offset_x & ~1;
    offset_y = offset_y;
    // Limits the size only after the offset is final, because the room left depends on it. With a
    // 1280 wide source and offset 4, a requested width of 1280 becomes 1276.
    crop_width = std::clamp(crop_width, 1, source.width() - offset_x);
    crop_height = std::clamp(crop_height, 1, source.height() - offset_y);
    const int uvOffsetX = offset_x / 2;
    const int uvOffsetY = offset_y;
    const uint8_t* y = source.DataY() + size_t(source.StrideY()) * offset_y + offset_x;
    const uint8_t* u = source.DataU() + size_t(source.StrideU()) * uvOffsetY + uvOffsetX;
    const uint8_t* v = source.DataV() + size_t(source.StrideV()) * uvOffsetY + uvOffsetX;
    // The crop is stretched to fill this whole buffer, so the aspect ratio changes if the two
    // shapes differ.
    libyuv::I422Scale(y, source.StrideY(), u, source.StrideU(), v, source.StrideV(), crop_width, crop_height,
                  MutableDataY(), StrideY(), MutableDataU(), StrideU(), MutableDataV(), StrideV(), width(),
                  height(), libyuv::kFilterBox);
}

void I422Buffer::ScaleFrom(const I422BufferInterface& source)
{
    CropAndScaleFrom(source, 0, 0, source.width(), source.height());
}

scoped_refptr<VideoFrameBuffer> I422Buffer::CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                   int scaled_width, int scaled_height)
{
    // Only the scaled size can make this fail; an out-of-range crop is clamped later, not refused.
    auto result = Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->CropAndScaleFrom(*this, offset_x, offset_y, crop_width, crop_height);
    return result;
}

} // namespace Halvoren::RTC
