/*
 * Drives a broadcaster with two counting sinks and checks the combined wants, the picture each
 * sink gets and removal in the middle of a delivery. Frames carry luma 200, so a sink that asked
 * for black frames is told apart by the 16 it reads. Results are checked right after OnFrame,
 * without waiting, which relies on delivery within the call.
 */
#include "rtc/video/I420Buffer.h"
#include "rtc/video/VideoBroadcaster.h"

#include <gtest/gtest.h>

using namespace Halvoren::RTC;

namespace {

struct Sink : VideoSinkInterface<VideoFrame> {
    void OnFrame(const VideoFrame& frame) override
    {
        ++frames;
        lastY = frame.video_frame_buffer()->GetI420()->DataY()[0];
        if (onFrame)
            onFrame();
    }
    int frames = 0;
    // No 8-bit sample can be -1, so this value means that no frame has arrived.
    int lastY = -1;
    std::function<void()> onFrame;
};

VideoFrame Frame()
{
    auto buffer = I420Buffer::Create(4, 4);
    std::fill_n(buffer->MutableDataY(), 16, 200);
    return VideoFrame::Builder().set_video_frame_buffer(buffer).build();
}

TEST(VideoBroadcaster, DeliversPerSinkWantsAndStopsAfterRemove)
{
    VideoBroadcaster broadcaster;
    Sink normal, black;
    VideoSinkWants wants;
    wants.max_pixel_count = 640 * 360;
    wants.max_framerate_fps = 15;
    broadcaster.AddOrUpdateSink(&normal, wants);
    VideoSinkWants blackWants;
    blackWants.black_frames = true;
    blackWants.rotation_applied = true;
    broadcaster.AddOrUpdateSink(&black, blackWants);

    // Only one sink sets limits and only the other asks for rotation; the combination has to carry
    // both.
    const auto combined = broadcaster.wants();
    EXPECT_EQ(combined.max_pixel_count, 640 * 360);
    EXPECT_EQ(combined.max_framerate_fps, 15);
    EXPECT_TRUE(combined.rotation_applied);

    broadcaster.OnFrame(Frame());
    EXPECT_EQ(normal.lastY, 200);
    EXPECT_EQ(black.lastY, 16);

    // Updating wants does not add the sink twice.
    broadcaster.AddOrUpdateSink(&normal, VideoSinkWants());
    broadcaster.OnFrame(Frame());
    EXPECT_EQ(normal.frames, 2);

    // A sink may remove itself while being called.
    normal.onFrame = [&] { broadcaster.RemoveSink(&normal); };
    broadcaster.OnFrame(Frame());
    broadcaster.OnFrame(Frame());
    // The third frame is counted before the hook removes the sink, so the fourth reaches the black
    // one alone.
    EXPECT_EQ(normal.frames, 3);
    EXPECT_EQ(black.frames, 4);
    EXPECT_TRUE(broadcaster.frame_wanted());
    broadcaster.RemoveSink(&black);
    EXPECT_FALSE(broadcaster.frame_wanted());
}

} // namespace
