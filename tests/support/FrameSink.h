/*
 * A sink appends delivered video frames to a list that a test can count or copy out meanwhile,
 * with one mutex guarding both sides.
 */
#pragma once

#include "rtc/video/VideoFrame.h"
#include "rtc/video/VideoSinkInterface.h"

#include <mutex>
#include <vector>

namespace Halvoren::Test {

// Keeps every frame it is given (from any thread).
class FrameSink : public RTC::VideoSinkInterface<RTC::VideoFrame> {
public:
    void OnFrame(const RTC::VideoFrame& frame) override
    {
        std::lock_guard lock(mutex);
        frames.push_back(frame);
    }
    size_t Count()
    {
        std::lock_guard lock(mutex);
        return frames.size();
    }
    // Needs a frame to be there: wait until Count() is above 0, which then holds, as no method
    // removes frames.
    RTC::VideoFrame Last()
    {
        std::lock_guard lock(mutex);
        return frames.back();
    }
    std::vector<RTC::VideoFrame> All()
    {
        std::lock_guard lock(mutex);
        return frames;
    }

    // Not recursive: code holding it to read frames directly must not call the methods above.
    std::mutex mutex;
    std::vector<RTC::VideoFrame> frames;
};

} // namespace Halvoren::Test
