/*
 * Pairs an I420Buffer, which holds the colour planes, with a separately allocated alpha plane.
 * Creation, copying and scaling let I420Buffer handle the colour first, then do the same for
 * alpha, so both parts must keep the same size and crop. Failure to get the colour buffer ends the
 * operation with null.
 */
#include "rtc/video/I420ABuffer.h"

#include "rtc/video/I420Buffer.h"
#include "rtc/base/RefCountedObject.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>

namespace Halvoren::RTC {

// The alpha size is read from yuv_, so yuv must not be null and yuv_ must be declared before
// alpha_. Alpha rows are packed without padding, on a 64-byte boundary.
I420ABuffer::I420ABuffer(scoped_refptr<I420Buffer> yuv)
    : yuv_(std::move(yuv)), alpha_(AlignedMalloc<uint8_t>(size_t(yuv_->width()) * yuv_->height(), 64))
{
}

I420ABuffer::~I420ABuffer() = default;

scoped_refptr<I420ABuffer> I420ABuffer::Create(int width, int height)
{
    auto yuv = I420Buffer::Create(width, height);
    if (!yuv)
        return nullptr;
    // Nothing here writes the alpha plane; the caller has to fill it.
    return make_ref_counted<I420ABuffer>(std::move(yuv));
}

scoped_refptr<I420ABuffer> I420ABuffer::Copy(const I420ABufferInterface& source)
{
    auto yuv = I420Buffer::Copy(source);
    if (!yuv)
        return nullptr;
    auto buffer = make_ref_counted<I420ABuffer>(std::move(yuv));
    // The source may have padded rows, so both strides are passed.
    libyuv::CopyPlane(source.DataA(), source.StrideA(), buffer->MutableDataA(), buffer->StrideA(), source.width(),
                      source.height());
    return buffer;
}

int I420ABuffer::width() const { return yuv_->width(); }
int I420ABuffer::height() const { return yuv_->height(); }
const uint8_t* I420ABuffer::DataY() const { return yuv_->DataY(); }
const uint8_t* I420ABuffer::DataU() const { return yuv_->DataU(); }
const uint8_t* I420ABuffer::DataV() const { return yuv_->DataV(); }
int I420ABuffer::StrideY() const { return yuv_->StrideY(); }
int I420ABuffer::StrideU() const { return yuv_->StrideU(); }
int I420ABuffer::StrideV() const { return yuv_->StrideV(); }
uint8_t* I420ABuffer::MutableDataY() { return yuv_->MutableDataY(); }
uint8_t* I420ABuffer::MutableDataU() { return yuv_->MutableDataU(); }
uint8_t* I420ABuffer::MutableDataV() { return yuv_->MutableDataV(); }

scoped_refptr<VideoFrameBuffer> I420ABuffer::CropAndScale(int offset_x, int offset_y, int crop_width,
                                                          int crop_height, int scaled_width, int scaled_height)
{
    auto result = Create(scaled_width, scaled_height);
    if (!result)
        return nullptr;
    result->yuv_->CropAndScaleFrom(*this, offset_x, offset_y, crop_width, crop_height);
    // Same crop rectangle as the colour planes got.
    offset_x = std::clamp(offset_x, 0, width() - 1) & ~1;
    // Rounds down to even, since one chroma sample covers two rows and columns: 31 becomes 30.
    offset_y = std::clamp(offset_y, 0, height() - 1) & ~1;
    // Uses the already rounded offset. With width 100, offset 30 and a requested crop of 80, 70
    // remains. The upper bound is at least 1 because the offset is below the width.
    crop_width = std::clamp(crop_width, 1, width() - offset_x);
    crop_height = std::clamp(crop_height, 1, height() - offset_y);
    // Alpha has full resolution, so the offsets are applied without halving.
    libyuv::ScalePlane(DataA() + size_t(StrideA()) * offset_y + offset_x, StrideA(), crop_width, crop_height,
                       result->MutableDataA(), result->StrideA(), scaled_width, scaled_height, libyuv::kFilterBox);
    return result;
}

} // namespace Halvoren::RTC
