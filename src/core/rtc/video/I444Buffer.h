#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 8-bit 4:4:4. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I444Buffer : public PlanarYuvStorage<I444Buffer, I444BufferInterface, PlanarYuvLayout<uint8_t, 8, 0, 0>> {
public:
    scoped_refptr<I420BufferInterface> ToI420() override { return CopyToI420(); }

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I444Buffer() override = default;
};

} // namespace Halvoren::RTC
