#pragma once

#include "rtc/PlanarYuvStorage.h"
#include "rtc/VideoFrameBuffer.h"
#include "rtc/VideoRotation.h"
namespace Halvoren::RTC {

// 8-bit 4:2:0 planes in one aligned allocation. Create returns null for sizes that cannot be a picture.
class I420Buffer : public PlanarYuvStorage<I420BufferInterface, uint8_t> {
public:
    static scoped_refptr<I420Buffer> Create(int width, int height);
    static scoped_refptr<I420Buffer> Create(int width, int height, int stride_y, int stride_u, int stride_v);
    static scoped_refptr<I420Buffer> Copy(const I420BufferInterface& source);
    static scoped_refptr<I420Buffer> Copy(int width, int height, const uint8_t* data_y, int stride_y,
                                     const uint8_t* data_u, int stride_u, const uint8_t* data_v, int stride_v);

    // A rotated copy (90 and 270 swap width and height).
    static scoped_refptr<I420Buffer> Rotate(const I420BufferInterface& source, VideoRotation rotation);

    // Fills with black in limited range.
    static void SetBlack(I420Buffer* buffer);
    // Zeroes the padding too, so encoders reading whole strides see no uninitialised memory.
    void InitializeData();

    void CropAndScaleFrom(const I420BufferInterface& source, int offset_x, int offset_y, int crop_width,
                          int crop_height);
    void ScaleFrom(const I420BufferInterface& source);
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

protected:
    I420Buffer(int width, int height, int stride_y, int stride_u, int stride_v);
    ~I420Buffer() override = default;
};

} // namespace Halvoren::RTC
