/*
 * Stores NV12 pictures in one aligned block, the Y plane followed by interleaved UV, and converts
 * them to and from planar 4:2:0. Create checks sizes and strides before the constructor allocates
 * from them. CropAndScale makes a target buffer and has it pull the picture in through
 * CropAndScaleFrom, which crops, scales and interleaves again by way of two temporary I420
 * buffers.
 */
#include "rtc/video/NV12Buffer.h"

#include "rtc/video/I420Buffer.h"
#include "rtc/base/RefCountedObject.h"

#include <libyuv/convert.h>
#include <libyuv/convert_from.h>

#include <algorithm>
#include <cstring>

namespace Halvoren::RTC {

namespace {
constexpr size_t kAlignment = 64;
// Chroma rows are rounded up for odd heights: height 3 with strides 5 and 6 needs 5 * 3 + 6 * 2 =
// 27 bytes.
size_t DataSize(int height, int strideY, int strideUV)
{
    return size_t(strideY) * height + size_t(strideUV) * ((height + 1) / 2);
}
} // namespace

// Does no checks of its own; Create has to validate the arguments first.
NV12Buffer::NV12Buffer(int width, int height, int stride_y, int stride_uv)
    : width_(width), height_(height), strideY_(stride_y), strideUV_(stride_uv),
      data_(AlignedMalloc<uint8_t>(DataSize(height, stride_y, stride_uv), kAlignment))
{
}

scoped_refptr<NV12Buffer> NV12Buffer::Create(int width, int height)
{
    // The smallest strides. An odd width still needs a whole UV pair for its last column: width 5
    // gives 3 pairs, so 6 bytes.
    return Create(width, height, width, 2 * ((width + 1) / 2));
}

scoped_refptr<NV12Buffer> NV12Buffer::Create(int width, int height, int stride_y, int stride_uv)
{
    // Strides below the row size would make rows overlap. The upper limits also bound the
    // allocation.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || stride_y < width
        || stride_uv < 2 * ((width + 1) / 2) || stride_y > 65536 || stride_uv > 65536)
        return nullptr;
    return make_ref_counted<NV12Buffer>(width, height, stride_y, stride_uv);
}

scoped_refptr<NV12Buffer> NV12Buffer::Copy(const I420BufferInterface& source)
{
    auto buffer = Create(source.width(), source.height());
    if (!buffer)
        return nullptr;
    libyuv::I420ToNV12(source.DataY(), source.StrideY(), source.DataU(), source.StrideU(), source.DataV(),
                       source.StrideV(), buffer->MutableDataY(), buffer->StrideY(), buffer->MutableDataUV(),
                       buffer->StrideUV(), buffer->width(), buffer->height());
    return buffer;
}

scoped_refptr<I420BufferInterface> NV12Buffer::ToI420()
{
    auto i420 = I420Buffer::Create(width(), height());
    if (!i420)
        return nullptr;
    libyuv::NV12ToI420(DataY(), StrideY(), DataUV(), StrideUV(), i420->MutableDataY(), i420->StrideY(),
                       i420->MutableDataU(), i420->StrideU(), i420->MutableDataV(), i420->StrideV(), width(),
                       height());
    return i420;
}

void NV12Buffer::InitializeData()
{
    // Clears row padding as well. The result is not black, as neutral 8-bit chroma is 128.
    std::memset(data_.get(), 0, DataSize(height_, strideY_, strideUV_));
}

void NV12Buffer::CropAndScaleFrom(const NV12BufferInterface& source, int offset_x, int offset_y, int crop_width,
                                  int crop_height)
{
    // Even offsets keep the crop start on a chroma sample, so Y and UV begin at the same picture
    // position.
    offset_x = std::clamp(offset_x, 0, source.width() - 1) & ~1;
    offset_y = std::clamp(offset_y, 0, source.height() - 1) & ~1;
    // Limits the crop to what is left after the rounded offset, and to at least one pixel.
    crop_width = std::clamp(crop_width, 1, source.width() - offset_x);
    crop_height = std::clamp(crop_height, 1, source.height() - offset_y);
    const uint8_t* y = source.DataY() + size_t(source.StrideY()) * offset_y + offset_x;
    // Rows are halved but offset_x is not: column 6 belongs to UV pair 3, which starts at byte 6.
    const uint8_t* uv = source.DataUV() + size_t(source.StrideUV()) * (offset_y / 2) + offset_x;
    // libyuv's interleaved scaler mixes U and V samples when the crop starts inside the picture, so
    // scale through planar 4:2:0.
    auto cropped = I420Buffer::Create(crop_width, crop_height);
    auto scaled = I420Buffer::Create(width(), height());
    // If a temporary buffer cannot be created, this buffer keeps its old contents.
    if (!cropped || !scaled)
        return;
    // The crop happens here, through the shifted plane pointers and the crop size; cropped then
    // holds just that rectangle.
    libyuv::NV12ToI420(y, source.StrideY(), uv, source.StrideUV(), cropped->MutableDataY(), cropped->StrideY(),
                       cropped->MutableDataU(), cropped->StrideU(), cropped->MutableDataV(), cropped->StrideV(),
                       crop_width, crop_height);
    // The size of the scaled buffer sets the scale, so the crop is stretched to fill this whole
    // buffer.
    scaled->ScaleFrom(*cropped);
    libyuv::I420ToNV12(scaled->DataY(), scaled->StrideY(), scaled->DataU(), scaled->StrideU(), scaled->DataV(),
                       scaled->StrideV(), MutableDataY(), StrideY(), MutableDataUV(), StrideUV(), width(), height());
}

scoped_refptr<VideoFrameBuffer> NV12Buffer::CropAndScale(int offset_x, int offset_y, int crop_width,
                                                         int crop_height, int scaled_width, int scaled_height)
{
    // Gets the smallest strides, whatever strides this buffer has.
    auto result = Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->CropAndScaleFrom(*this, offset_x, offset_y, crop_width, crop_height);
    return result;
}

} // namespace Halvoren::RTC
