/*
 * Declares a buffer whose geometry is fixed at construction and whose two planes share a single
 * allocation. The plane pointers are computed from the stored stride and height, so they must
 * follow the same layout as the size calculation in the .cpp.
 */
#pragma once

#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <memory>

namespace Halvoren::RTC {

// 8-bit 4:2:0 with interleaved chroma, as hardware decoders and screen capture deliver it.
class NV12Buffer : public NV12BufferInterface {
public:
    // These return null when the size or a stride is out of range, so the result needs a check.
    static scoped_refptr<NV12Buffer> Create(int width, int height);
    static scoped_refptr<NV12Buffer> Create(int width, int height, int stride_y, int stride_uv);
    static scoped_refptr<NV12Buffer> Copy(const I420BufferInterface& source);

    scoped_refptr<I420BufferInterface> ToI420() override;
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

    int width() const override { return width_; }
    int height() const override { return height_; }
    int StrideY() const override { return strideY_; }
    int StrideUV() const override { return strideUV_; }
    const uint8_t* DataY() const override { return data_.get(); }
    // UV starts right after the Y rows, padding included: stride 8 and height 4 put it at byte 32.
    const uint8_t* DataUV() const override { return data_.get() + size_t(strideY_) * height_; }
    uint8_t* MutableDataY() { return data_.get(); }
    uint8_t* MutableDataUV() { return data_.get() + size_t(strideY_) * height_; }

    void InitializeData();
    void CropAndScaleFrom(const NV12BufferInterface& source, int offset_x, int offset_y, int crop_width,
                          int crop_height);

protected:
    NV12Buffer(int width, int height, int stride_y, int stride_uv);
    ~NV12Buffer() override = default;

private:
    // Constant because data_ is sized from these values once; changing them later would move the
    // planes out of step with the block.
    const int width_;
    const int height_;
    const int strideY_;
    const int strideUV_;
    // Memory from AlignedMalloc, so it is released through the matching deleter rather than plain
    // delete.
    const std::unique_ptr<uint8_t, AlignedFreeDeleter> data_;
};

} // namespace Halvoren::RTC
