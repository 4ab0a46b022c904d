#pragma once

#include "rtc/video/PlanarYuvStorage.h"
#include "rtc/video/VideoFrameBuffer.h"

namespace Halvoren::RTC {

// 10-bit 4:4:4 in 16-bit samples. Create, Copy, SetBlack and the scaling come from PlanarYuvStorage.
class I410Buffer : public PlanarYuvStorage<I410Buffer, I410BufferInterface, PlanarYuvLayout<uint16_t, 10, 0, 0>> {
public:
    scoped_refptr<I420BufferInterface> ToI420() override { return CopyToI420(); }

protected:
    using PlanarYuvStorage::PlanarYuvStorage;
    ~I410Buffer() override = default;
};

} // namespace Halvoren::RTC
