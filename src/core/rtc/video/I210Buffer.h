#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 10-bit 4:2:2 in 16-bit samples. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I210Buffer : public PlanarYuvStorage<I210Buffer, I210BufferInterface, PlanarYuvLayout<uint16_t, 10, 1, 0>> {
public:
    scoped_refptr<I420BufferInterface> ToI420() override { return CopyToI420(); }

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I210Buffer() override = default;
};

} // namespace Halvoren::RTC
