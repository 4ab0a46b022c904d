/*
 * Rotates a 4:2:0 picture into a newly created buffer with libyuv, returning null if that buffer
 * cannot be created.
 */
#include "rtc/video/I420Buffer.h"

#include <libyuv/rotate.h>

namespace Halvoren::RTC {

scoped_refptr<I420Buffer> I420Buffer::Rotate(const I420BufferInterface& source, VideoRotation rotation)
{
    // A 640x480 source turned by 90 becomes 480x640.
    const bool swap = rotation == kVideoRotation_90 || rotation == kVideoRotation_270;
    auto buffer = Create(swap ? source.height() : source.width(), swap ? source.width() : source.height());
    if (!buffer)
        return nullptr;
    // Takes the source size, not the rotated one. The cast needs VideoRotation to use libyuv's
    // values, which are the degrees 0, 90, 180 and 270.
    libyuv::I420Rotate(source.DataY(), source.StrideY(), source.DataU(), source.StrideU(), source.DataV(),
                       source.StrideV(), buffer->MutableDataY(), buffer->StrideY(), buffer->MutableDataU(),
                       buffer->StrideU(), buffer->MutableDataV(), buffer->StrideV(), source.width(),
                       source.height(), static_cast<libyuv::RotationMode>(rotation));
    return buffer;
}

} // namespace Halvoren::RTC
