#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 8-bit 4:2:2. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I422Buffer : public PlanarYuvStorage<I422Buffer, I422BufferInterface, PlanarYuvLayout<uint8_t, 8, 1, 0>> {
public:
    scoped_refptr<I420BufferInterface> ToI420() override { return CopyToI420(); }

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I422Buffer() override = default;
};

} // namespace Halvoren::RTC
