/*
 * Declares a buffer that answers for its colour planes through a shared I420Buffer and owns only
 * the alpha plane itself. Width and height come from the colour buffer, which leaves one source
 * for the size of both.
 */
#pragma once

#include "rtc/base/AlignedMalloc.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <memory>

namespace Halvoren::RTC {

// A forward declaration is enough because the constructor, the destructor and the methods that use
// yuv_ are defined in the .cpp.
class I420Buffer;

// 8-bit 4:2:0 with a full-resolution alpha plane.
class I420ABuffer : public I420ABufferInterface {
public:
    static scoped_refptr<I420ABuffer> Create(int width, int height);
    static scoped_refptr<I420ABuffer> Copy(const I420ABufferInterface& source);

    int width() const override;
    int height() const override;
    const uint8_t* DataY() const override;
    const uint8_t* DataU() const override;
    const uint8_t* DataV() const override;
    const uint8_t* DataA() const override { return alpha_.get(); }
    int StrideY() const override;
    int StrideU() const override;
    int StrideV() const override;
    // Must agree with the constructor, which allocates width times height bytes.
    int StrideA() const override { return width(); }

    uint8_t* MutableDataY();
    uint8_t* MutableDataU();
    uint8_t* MutableDataV();
    uint8_t* MutableDataA() { return alpha_.get(); }

    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

protected:
    explicit I420ABuffer(scoped_refptr<I420Buffer> yuv);
    ~I420ABuffer() override;

private:
    // Keep this above alpha_: members are initialised in declaration order, and the size of alpha_
    // is read from yuv_.
    const scoped_refptr<I420Buffer> yuv_;
    const std::unique_ptr<uint8_t, AlignedFreeDeleter> alpha_;
};

} // namespace Halvoren::RTC
