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
TEST(VideoFrameGathering, AFrameWaitsOnlyForPicturesDueWithinHalfAPeriod)
{
    const struct {
        const char* name;
        std::chrono::milliseconds aArrives; // A's next picture (A last came at 66 ms, B at 82 ms)
        std::optional<std::chrono::milliseconds> bArrives;
        std::chrono::milliseconds asked;
        std::chrono::milliseconds due;
    } cases[] = {
        {"B due within half a period: held until a little after it", 105ms, std::nullopt, 106ms, 115ms + 4ms},
        {"B due later than half a period: at once, B starts the next frame", 95ms, std::nullopt, 96ms, 96ms},
        {"B came too: at once", 99ms, 115ms, 115ms, 115ms},
        {"B later than an eighth of a period past its time: at once", 105ms, std::nullopt, 121ms, 121ms},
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

// A view whose rate is not known yet (its first picture, or the first after a long pause) holds no frame.
TEST(VideoFrameGathering, ViewsWithoutAKnownRateHoldNoFrame)
{
    VideoFrameGathering gathering;
    gathering.Arrived(kA, GatheringAt(0ms));
    gathering.Arrived(kA, GatheringAt(33ms));
    gathering.Arrived(kB, GatheringAt(40ms)); // B's first picture
    gathering.FrameStarted(GatheringAt(41ms));
    gathering.Arrived(kA, GatheringAt(66ms));
    EXPECT_EQ(gathering.Due(GatheringAt(66ms)), GatheringAt(66ms));
    gathering.FrameStarted(GatheringAt(66ms));

    // Both paused for a second: A's first picture back is drawn at once.
    gathering.Arrived(kA, GatheringAt(1100ms));
    EXPECT_EQ(gathering.Due(GatheringAt(1100ms)), GatheringAt(1100ms));
}

// Two 30 fps views B some milliseconds after A, in a window that starts a frame when it is due and one
// is not drawing: whether a frame draws in 5 ms or in 25 (a software driver's, over half a period), the
// frames settle on one a period, and no picture waits a period for its frame (it would then be replaced
// by its view's next before being shown).
TEST(VideoFrameGathering, FramesSettleOnOneAPeriodAndNoPictureWaitsAPeriod)
{
    constexpr int kPeriodMs = 33, kRunMs = 2000;
    for (const int drawMs : {5, 25})
        for (const int offsetMs : {3, 10, 16, 20, 29}) {
            SCOPED_TRACE(testing::Message() << drawMs << " ms a frame, B " << offsetMs << " ms after A");
            VideoFrameGathering gathering;
            std::optional<int> waitingSince[2];
            int frames = 0, longestWait = 0, drawnUntil = 0;
            for (int t = 0; t < kRunMs; ++t) {
                const auto now = GatheringAt(std::chrono::milliseconds(t));
                for (int v = 0; v < 2; ++v)
                    if ((t - v * offsetMs) >= 0 && (t - v * offsetMs) % kPeriodMs == 0) {
                        gathering.Arrived(v == 0 ? kA : kB, now);
                        if (!waitingSince[v])
                            waitingSince[v] = t;
                    }
                if (t < drawnUntil)
                    continue;
                const auto due = gathering.Due(now);
                if (!due || *due > now)
                    continue;
                gathering.FrameStarted(now);
                ++frames;
                drawnUntil = t + drawMs;
                for (auto& since : waitingSince)
                    if (since) {
                        // Settled: the first second's frames find their pace.
                        if (t > kRunMs / 2)
                            longestWait = std::max(longestWait, t - *since);
                        since.reset();
                    }
            }
            const int periods = kRunMs / kPeriodMs;
            EXPECT_LE(frames, periods + 4);
            EXPECT_GE(frames, periods - 2);
            EXPECT_LT(longestWait, kPeriodMs);
        }
}
