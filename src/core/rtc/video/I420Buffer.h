#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"
#include "rtc/video/VideoRotation.h"

namespace Halvoren::RTC {

// 8-bit 4:2:0. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I420Buffer : public PlanarYuvStorage<I420Buffer, I420BufferInterface, PlanarYuvLayout<uint8_t, 8, 1, 1>> {
public:
    // A rotated copy (90 and 270 swap width and height).
    static scoped_refptr<I420Buffer> Rotate(const I420BufferInterface& source, VideoRotation rotation);

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I420Buffer() override = default;
};

} // namespace Halvoren::RTC
