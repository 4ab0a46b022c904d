#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 10-bit 4:2:0 in 16-bit samples. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I010Buffer : public PlanarYuvStorage<I010Buffer, I010BufferInterface, PlanarYuvLayout<uint16_t, 10, 1, 1>> {
public:
    scoped_refptr<I420BufferInterface> ToI420() override { return CopyToI420(); }

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I010Buffer() override = default;
};

} // namespace Halvoren::RTC
