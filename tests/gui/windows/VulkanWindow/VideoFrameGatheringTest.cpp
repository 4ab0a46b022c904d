#include <gtest/gtest.h>

#include "windows/VulkanWindow/VideoFrameGathering.h"

using namespace Halvoren::Render;
using namespace std::chrono_literals;

namespace {

const VideoFrameGathering::Clock::time_point kGatheringStart = VideoFrameGathering::Clock::time_point() + 1h;

VideoFrameGathering::Clock::time_point GatheringAt(std::chrono::milliseconds ms)
{
    return kGatheringStart + ms;
}

const int kViews[2] = {}; // two views, told apart by address
const void* const kA = &kViews[0];
const void* const kB = &kViews[1];

// Two 30 fps views, B 16 ms after A, each frame started the moment it is due: the frames settle on one
// per period, started when B's picture joins A's.
VideoFrameGathering TwoViewsInStep()
{
    VideoFrameGathering gathering;
    for (int i = 0; i < 3; ++i) {
        gathering.Arrived(kA, GatheringAt(i * 33ms));
        gathering.Arrived(kB, GatheringAt(i * 33ms + 16ms));
        gathering.FrameStarted(GatheringAt(i * 33ms + 16ms));
    }
    return gathering; // A last at 66 ms, B at 82 ms
}

} // namespace

TEST(VideoFrameGathering, NothingWaitingIsNeverDue)
{
    VideoFrameGathering gathering;
    EXPECT_FALSE(gathering.Due(GatheringAt(0ms)));
    gathering.Arrived(kA, GatheringAt(0ms));
    gathering.FrameStarted(GatheringAt(1ms));
    EXPECT_FALSE(gathering.Due(GatheringAt(2ms)));
}

// When the frame for a waiting picture is due, by what the other view does.
TEST(VideoFrameGathering, AFrameWaitsHalfAPeriodForTheOtherViewsPictureOnly)
{
    const struct {
        const char* name;
        std::chrono::milliseconds aArrives; // A's next picture (A last came at 66 ms, B at 82 ms)
        std::optional<std::chrono::milliseconds> bArrives;
        std::chrono::milliseconds asked;
        std::chrono::milliseconds due;
    } cases[] = {
        {"B still to come: held half a period", 95ms, std::nullopt, 96ms, 95ms + 16ms},
        {"B came too: at once", 99ms, 115ms, 115ms, 115ms},
        {"B quiet for two periods: paused, not waited for", 160ms, std::nullopt, 160ms, 160ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VideoFrameGathering gathering = TwoViewsInStep();
        gathering.Arrived(kA, GatheringAt(c.aArrives));
        if (c.bArrives)
            gathering.Arrived(kB, GatheringAt(*c.bArrives));
        const auto due = gathering.Due(GatheringAt(c.asked));
        ASSERT_TRUE(due);
        // Periods are smoothed: within a millisecond.
        const double dueMs = std::chrono::duration<double, std::milli>(*due - kGatheringStart).count();
        EXPECT_NEAR(dueMs, double(c.due.count()), 1.0);
    }
}

// A view whose rate is not known yet (its first picture, or the first after a long pause) holds no frame,
// nor is a window held that draws slower than half a period.
TEST(VideoFrameGathering, ViewsWithoutAKnownRateAndSlowWindowsHoldNoFrame)
{
    VideoFrameGathering gathering;
    gathering.Arrived(kA, GatheringAt(0ms));
    gathering.Arrived(kA, GatheringAt(33ms));
    gathering.Arrived(kB, GatheringAt(40ms)); // B's first picture
    gathering.FrameStarted(GatheringAt(41ms));
    gathering.Arrived(kA, GatheringAt(66ms));
    EXPECT_EQ(gathering.Due(GatheringAt(66ms)), GatheringAt(66ms));
    gathering.FrameStarted(GatheringAt(66ms));

    // A window that took 20 ms to draw its last frame (over half a period) is not held.
    gathering.Arrived(kB, GatheringAt(70ms));
    gathering.FrameStarted(GatheringAt(70ms));
    gathering.FramePresented(GatheringAt(90ms));
    gathering.Arrived(kA, GatheringAt(99ms));
    EXPECT_EQ(gathering.Due(GatheringAt(99ms)), GatheringAt(99ms));

    // Both paused for a second: A's first picture back is drawn at once.
    gathering.Arrived(kA, GatheringAt(1100ms));
    EXPECT_EQ(gathering.Due(GatheringAt(1100ms)), GatheringAt(1100ms));
}
