/*
 * Flips a frame left to right into a newly created I420 buffer, and hands the input frame back
 * unchanged when it has no buffer or when conversion or allocation fails.
 */
#include "video/VideoMirrorer.h"

#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoFrame.h"

#include <libyuv/planar_functions.h>

namespace Halvoren {

RTC::VideoFrame VideoMirrorer::ProcessFrame(const RTC::VideoFrame& frame)
{
    const auto buffer = frame.video_frame_buffer();
    const auto i420 = buffer ? buffer->ToI420() : nullptr;
    if (!i420)
        return frame;
    auto mirrored = RTC::I420Buffer::Create(i420->width(), i420->height());
    if (!mirrored)
        return frame;
    libyuv::I420Mirror(i420->DataY(), i420->StrideY(), i420->DataU(), i420->StrideU(), i420->DataV(), i420->StrideV(),
                       mirrored->MutableDataY(), mirrored->StrideY(), mirrored->MutableDataU(), mirrored->StrideU(),
                       mirrored->MutableDataV(), mirrored->StrideV(), i420->width(), i420->height());
    // Only the properties named here reach the new frame, so another one that must survive
    // mirroring has to be added to this chain.
    return RTC::VideoFrame::Builder()
        .set_video_frame_buffer(mirrored)
        .set_timestamp_us(frame.timestamp_us())
        .set_rotation(frame.rotation())
        .set_color_space(frame.color_space())
        .build();
}

} // namespace Halvoren
