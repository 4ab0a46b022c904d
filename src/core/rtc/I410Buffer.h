#pragma once

#include "rtc/PlanarYuvStorage.h"
#include "rtc/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 10-bit 4:4:4 in 16-bit samples planes in one aligned allocation. Create returns null for sizes that cannot be a picture.
class I410Buffer : public PlanarYuvStorage<I410BufferInterface, uint16_t> {
public:
    static scoped_refptr<I410Buffer> Create(int width, int height);
    static scoped_refptr<I410Buffer> Create(int width, int height, int stride_y, int stride_u, int stride_v);
    static scoped_refptr<I410Buffer> Copy(const I410BufferInterface& source);
    static scoped_refptr<I410Buffer> Copy(int width, int height, const uint16_t* data_y, int stride_y,
                                     const uint16_t* data_u, int stride_u, const uint16_t* data_v, int stride_v);

    scoped_refptr<I420BufferInterface> ToI420() override;

    // Fills with black in limited range.
    static void SetBlack(I410Buffer* buffer);
    // Zeroes the padding too, so encoders reading whole strides see no uninitialised memory.
    void InitializeData();

    void CropAndScaleFrom(const I410BufferInterface& source, int offset_x, int offset_y, int crop_width,
                          int crop_height);
    void ScaleFrom(const I410BufferInterface& source);
    scoped_refptr<VideoFrameBuffer> CropAndScale(int offset_x, int offset_y, int crop_width, int crop_height,
                                                 int scaled_width, int scaled_height) override;

protected:
    I410Buffer(int width, int height, int stride_y, int stride_u, int stride_v);
    ~I410Buffer() override = default;
};

} // namespace Halvoren::RTC
