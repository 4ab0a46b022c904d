#pragma once

#include "rtc/PlanarYuvStorage.h"
#include "rtc/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 8-bit 4:2:2 planes in one aligned allocation. Create returns null for sizes that cannot be a picture.
class I422Buffer : public PlanarYuvStorage<I422BufferInterface, uint8_t> {
public:
    static scoped_refptr<I422Buffer> Create(int width, int height);
    static scoped_refptr<I422Buffer> Create(int width, int height, int stride_y, int stride_u, int stride_v);
    static scoped_refptr<I422Buffer> Copy(const I422BufferInterface& source);
    static scoped_refptr<I422Buffer> Copy(int width, int height, const uint8_t* data_y, int stride_y,
                                     const uint8_t* data_u, int stride_u, const uint8_t* data_v, int stride_v);

    scoped_refptr<I420BufferInterface> ToI420() override;

    // Fills with black in limited range.
    static void SetBlack(I422Buffer* buffer);
    // Zeroes the padding too, so encoders reading whole strides see no uninitialised memory.
    void InitializeData();

    void CropAndScaleFrom(const I422BufferInterface& source, int offset_x, int offset_y, int crop_width,
                          int crop_height);
    void ScaleFrom(const I422BufferInterface& source);
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

protected:
    I422Buffer(int width, int height, int stride_y, int stride_u, int stride_v);
    ~I422Buffer() override = default;
};

} // namespace Halvoren::RTC
