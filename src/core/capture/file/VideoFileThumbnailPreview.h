#pragma once

#include "colour/VideoColorCharacteristics.h"
#include "rtc/base/ScopedRefptr.h"
#include "rtc/video/VideoFrameBuffer.h"

#include <cstdint>

namespace Halvoren {

// One slot of a media file's scrubbing thumbnails: its place on the timeline (the sort key), the
// time of the decoded picture, and the picture; the buffer is null while the slot is pending.
struct VideoFileThumbnailPreview {
    VideoFileThumbnailPreview() = default;
    VideoFileThumbnailPreview(int64_t timestampMs, int64_t positionMs,
                              RTC::scoped_refptr<RTC::VideoFrameBuffer> buffer,
                              const VideoColorCharacteristics& color)
        : position(positionMs), timestamp(timestampMs), frameBuffer(std::move(buffer)), colorCharacteristics(color)
    {
    }

    int64_t position = 0;
    int64_t timestamp = 0;
    RTC::scoped_refptr<RTC::VideoFrameBuffer> frameBuffer;
    VideoColorCharacteristics colorCharacteristics;
};

} // namespace Halvoren
