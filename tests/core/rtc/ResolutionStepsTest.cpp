#include "rtc/pc/ResolutionSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace Halvoren::RTC;
using Size = ResolutionSteps::Size;

namespace {

constexpr Size kSource {640, 480};
constexpr int64_t kFrameUs = 33'333;

TEST(ResolutionSteps, SizesOfTheSteps)
{
    struct Case {
        Size source;
        std::vector<Size> steps; // from step 1 to the last allowed
    };
    const Case cases[] = {
        {{640, 480}, {{480, 360}, {360, 270}, {270, 202}, {202, 150}}},
        {{1280, 720}, {{960, 540}, {720, 404}, {540, 302}, {404, 226}, {302, 170}, {226, 126}}},
        {{1366, 768}, {{1024, 576}, {768, 432}, {576, 324}, {432, 242}, {324, 182}, {242, 136}}},
        {{161, 121}, {}},
        {{100, 100}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.width) + "x" + std::to_string(c.source.height));
        EXPECT_EQ(ResolutionSteps::MostSteps(c.source), int(c.steps.size()));
        EXPECT_EQ(ResolutionSteps::Scaled(c.source, 0), c.source);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Size s = ResolutionSteps::Scaled(c.source, int(i) + 1);
            EXPECT_EQ(s, c.steps[i]) << "step " << i + 1 << ": " << s.width << "x" << s.height;
            EXPECT_EQ(s.width % 2, 0);
            EXPECT_EQ(s.height % 2, 0);
            EXPECT_GE(std::min(s.width, s.height), ResolutionSteps::kMinSide);
        }
    }
}

// A sender at 30 frames a second whose picture needs neededAtSource(t) bits a second at the source's
// size at its coarsest quantizer, a share proportional to the pixels at a step: frames beyond the
// target are given up, as the send stream's hold does.
struct Simulation {
    ResolutionSteps steps;
    int64_t nowUs = 1'000'000'000;
    double credit = 1.0;
    std::vector<std::pair<int64_t, int>> changes; // (seconds since start, new step)
    int64_t startUs = nowUs;
    uint64_t framesGivenUp = 0;
    uint64_t frames = 0;
    // A key frame this often (0: none) costs the frames after it: given up as a hold would.
    int64_t keyFrameEveryUs = 0;
    int keyFrameCost = 6;
    int64_t lastKeyUs = 0;
    int owed = 0;
    // Frames given up after each fall of the target by a tenth or more (an encoder following it down).
    int fallCost = 0;
    int lastTarget = 0;

    // Runs for the seconds; target(t) and linkLimited(t) with t in seconds since the start.
    void Run(double seconds, const std::function<int(double)>& target, const std::function<bool(double)>& linkLimited,
             const std::function<double(double)>& neededAtSource)
    {
        const int64_t until = nowUs + int64_t(seconds * 1e6);
        for (; nowUs < until; nowUs += kFrameUs) {
            const double t = double(nowUs - startUs) / 1e6;
            const int before = steps.Step();
            const int step = steps.Update(nowUs, kSource, target(t), linkLimited(t));
            if (step != before)
                changes.push_back({int64_t(t), step});
            const Size size = ResolutionSteps::Scaled(kSource, step);
            const double needed = neededAtSource(t) * double(size.width * size.height) / double(kSource.width * kSource.height);
            const double kept = linkLimited(t) ? std::min(1.0, double(target(t)) / needed) : 1.0;
            credit += kept;
            bool givenUp = credit < 1.0 - 1e-9;
            if (!givenUp)
                credit = std::min(credit - 1.0, 1.0);
            if (fallCost && lastTarget && target(t) < lastTarget * 9 / 10)
                owed = fallCost;
            lastTarget = target(t);
            if (keyFrameEveryUs && nowUs - lastKeyUs >= keyFrameEveryUs) {
                lastKeyUs = nowUs;
                steps.OnKeyFrame(nowUs);
                owed = keyFrameCost;
            } else if (owed > 0) {
                --owed;
                givenUp = true;
            }
            steps.OnFrame(nowUs, givenUp);
            ++frames;
            framesGivenUp += givenUp ? 1 : 0;
        }
    }
};

const auto kLimited = [](double) { return true; };
const auto kPicture = [](double) { return 400'000.0; };

TEST(ResolutionSteps, NoStepWhileTheRampFindsTheLink)
{
    Simulation sim;
    // The first seconds' target is far below what the picture needs, as a start on an unknown link is.
    sim.Run(ResolutionSteps::kRampUs / 1e6 - 0.1, [](double) { return 80'000; }, kLimited, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    EXPECT_TRUE(sim.changes.empty());
}

TEST(ResolutionSteps, StepsDownUnderASustainedLowTargetUntilTheFramesFitAndStays)
{
    struct Case {
        int targetBps;
        int step; // the first whose need fits the target
    };
    // Needs at 400 kbit/s for 640x480: 225 k at 480x360, 127 k at 360x270, 71 k at 270x202, 40 k at 202x150.
    const Case cases[] = {{500'000, 0}, {395'000, 0}, {300'000, 1}, {200'000, 2}, {120'000, 3}, {60'000, 4}, {20'000, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targetBps);
        Simulation sim;
        sim.Run(40, [&](double) { return c.targetBps; }, kLimited, kPicture);
        sim.frames = sim.framesGivenUp = 0;
        sim.Run(80, [&](double) { return c.targetBps; }, kLimited, kPicture);
        EXPECT_EQ(sim.steps.Step(), c.step);
        // Down only, one step at a time, the first after the ramp, none faster than the interval.
        for (size_t i = 0; i < sim.changes.size(); ++i) {
            EXPECT_EQ(sim.changes[i].second, int(i) + 1);
            EXPECT_GE(sim.changes[i].first, ResolutionSteps::kRampUs / 1'000'000);
            if (i > 0) {
                EXPECT_GE(sim.changes[i].first - sim.changes[i - 1].first, ResolutionSteps::kMinStepIntervalUs / 1'000'000);
            }
        }
        // Reached within the ramp and a few intervals, then steady: the frames kept.
        if (!sim.changes.empty()) {
            EXPECT_LE(sim.changes.back().first, 5 + 5 * int64_t(sim.changes.size()));
        }
        // Once there, the frame rate holds (below the smallest step only skipping is left).
        if (c.targetBps >= 40'000) {
            EXPECT_LT(double(sim.framesGivenUp) / double(sim.frames), ResolutionSteps::kGivenUpShare);
        }
    }
}

TEST(ResolutionSteps, TargetAboveThePictureNeedsOrNotLinkLimitedNeverSteps)
{
    Simulation sim;
    // Not limited by the link: the hold gives nothing up whatever the target.
    sim.Run(60, [](double) { return 100'000; }, [](double) { return false; }, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    // Limited, but the picture fits.
    sim.Run(60, [](double) { return 450'000; }, kLimited, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    // A key frame a second (a receiver asking, a lossy link's refresh), each costing six frames.
    sim.keyFrameEveryUs = 1'000'000;
    sim.Run(60, [](double) { return 450'000; }, kLimited, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    // The delay-based estimate's sawtooth above what the picture needs: a fall by 15 % every 4 s, each
    // costing six frames while the encoder follows it down.
    sim.keyFrameEveryUs = 0;
    sim.fallCost = 6;
    sim.Run(60, [](double t) { return 425'000 + int(std::fmod(t, 4.0) * 18'750); }, kLimited, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    EXPECT_TRUE(sim.changes.empty());
}

TEST(ResolutionSteps, ClimbsBackByTheTargetOnceItAllowsTheLargerSize)
{
    Simulation sim;
    sim.Run(60, [](double) { return 120'000; }, kLimited, kPicture);
    ASSERT_EQ(sim.steps.Step(), 3);
    const size_t downs = sim.changes.size();
    // The link widens: the smaller picture's encoder sends less than the target, yet the target says
    // the larger sizes fit.
    sim.Run(90, [](double) { return 600'000; }, kLimited, kPicture);
    EXPECT_EQ(sim.steps.Step(), 0);
    for (size_t i = downs; i < sim.changes.size(); ++i)
        EXPECT_EQ(sim.changes[i].second, sim.changes[i - 1].second - 1) << "one step at a time, up only";
    // A target a little above what the larger size needs is not enough: stays one step down.
    Simulation edge;
    edge.Run(60, [](double) { return 300'000; }, kLimited, kPicture); // 480x360
    ASSERT_EQ(edge.steps.Step(), 1);
    edge.Run(60, [](double) { return 420'000; }, kLimited, kPicture);
    EXPECT_EQ(edge.steps.Step(), 1);
    // The link stops deciding the target (the encoding's cap does): back to the full size.
    edge.Run(30, [](double) { return 420'000; }, [](double) { return false; }, kPicture);
    EXPECT_EQ(edge.steps.Step(), 0);
}

TEST(ResolutionSteps, NoOscillationOnANoisyTargetAtTheEdge)
{
    // A target that wobbles ±15 % about what the full size needs.
    Simulation sim;
    sim.Run(300, [](double t) { return int(400'000 * (1.0 + 0.15 * ((int64_t(t * 3) % 2) ? 1 : -1))); }, kLimited, kPicture);
    EXPECT_LE(sim.changes.size(), 2u);
}

TEST(ResolutionSteps, AFailedStepUpWaitsLongerEachTime)
{
    // The link stops deciding the target for 8 s in every 20 (the encoding's cap does), which lets
    // the picture grow; each time it decides again, the full size does not fit.
    Simulation sim;
    sim.Run(400, [](double) { return 300'000; }, [](double t) { return t < 10 || int64_t(t) % 20 >= 8; }, kPicture);
    std::vector<int64_t> upAt;
    for (size_t i = 0; i < sim.changes.size(); ++i)
        if (i > 0 && sim.changes[i].second < sim.changes[i - 1].second)
            upAt.push_back(sim.changes[i].first);
    ASSERT_GE(upAt.size(), 2u);
    EXPECT_LE(upAt.size(), 5u) << "without the back-off it would climb every 20 s";
    for (size_t i = 2; i < upAt.size(); ++i)
        EXPECT_GT(upAt[i] - upAt[i - 1], upAt[i - 1] - upAt[i - 2]) << "the waits grow";
}

} // namespace
