#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace Halvoren::RTC {

// The encoder's input size of a video sender whose link decides its target, in steps of 3/4 of the
// source's width and height (640x480 → 480x360 → 360x270 …, even sizes). A link too narrow for the
// picture shows as frames given up before the encoder to hold its output to the target, or for a sender
// that keeps its frame rate, frames that find the encoder as far above it (an encoder at
// its coarsest quantizer sends what the picture needs, whatever its target): a smaller picture needs
// less and keeps the frame rate, as a browser does. Frame skipping stays the last resort below the
// smallest step.
// One step down once the link has limited the target for kSustainedUs and, for as long, more than
// kGivenUpShare of the last kWindowUs's frames were given up (a dip of the target after an overuse
// gives up a few frames and passes); what the larger size needed at the full frame
// rate (the target over the share kept) is kept for the way back. One step up once the target has
// stood kUpMargin above what the next larger size needed for kUpAfterUs, or the link has not limited
// it for as long. The step-up is judged by the target, never by what went out: a smaller picture's
// encoder gives out less, so what it sends never says the larger one would fit. None within kRampUs
// of the first frame (the target is still finding the link then), none within kMinStepIntervalUs of
// the last step; the frames of the first kSettleUs after a step or any other key frame are not
// counted (a key frame is several frames' worth, whatever the size, and a receiver may ask for one),
// nor those of the first kFallSettleUs after the target fell below kFallShare of what it was (the
// delay-based estimate's decrease on each overuse, which the encoder takes a few frames to follow). A
// step up that is followed by a step down within kFailedUpUs doubles the wait before the next step
// up (kFirstBackoffUs at first, kMostBackoffUs at most), so a link at the edge between two sizes does
// not make the picture change size every few seconds.
// Thread: the caller's (the sender's encoder thread).
class ResolutionSteps {
public:
    static constexpr int64_t kRampUs = 5'000'000;
    static constexpr int64_t kSustainedUs = 1'500'000;
    static constexpr int64_t kWindowUs = 3'000'000;
    static constexpr int64_t kSettleUs = 1'000'000;
    static constexpr int64_t kMinStepIntervalUs = 3'000'000;
    static constexpr int64_t kUpAfterUs = 6'000'000;
    static constexpr int64_t kFailedUpUs = 20'000'000;
    static constexpr int64_t kFirstBackoffUs = 15'000'000;
    static constexpr int64_t kMostBackoffUs = 120'000'000;
    static constexpr double kGivenUpShare = 0.015;
    static constexpr double kUpMargin = 1.2;
    static constexpr double kFallShare = 0.9;
    static constexpr int64_t kFallSettleUs = 500'000;
    // The shorter side of the smallest step.
    static constexpr int kMinSide = 120;

    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };

    // The size of a step of a source: 3/4 per step, rounded down to even.
    static Size Scaled(Size source, int step);
    // The steps a source allows below its own size.
    static int MostSteps(Size source);

    // Each frame of the source as it is decided on: given up before the encoder or encoded.
    void OnFrame(int64_t nowUs, bool givenUp);
    // A key frame went out.
    void OnKeyFrame(int64_t nowUs);
    // The target and whether the link decides it, at a frame; returns the step to encode at (0: the
    // source's size). A source of another size keeps the step where that size allows it.
    int Update(int64_t nowUs, Size source, int targetBps, bool linkLimited);
    int Step() const { return step_; }
    // Share of the window's frames given up, or a negative value while the window is not yet full.
    double GivenUpShare(int64_t nowUs) const;

private:
    void StepTo(int step, int64_t nowUs);

    struct Decision {
        int64_t atUs;
        bool givenUp;
    };
    std::deque<Decision> frames_;
    int step_ = 0;
    int64_t firstUs_ = -1;
    int64_t lastStepUs_ = -1;
    int64_t lastKeyFrameUs_ = -1;
    int64_t lastUpUs_ = -1;
    int64_t upBackoffUs_ = 0;
    int lastTargetBps_ = 0;
    int64_t lastFallUs_ = -1;
    // Since when the link has limited the target (or not), -1 while it does not (or does).
    int64_t limitedSinceUs_ = -1;
    int64_t freeSinceUs_ = -1;
    // Since when the target has stood above what the next larger step needs.
    int64_t roomSinceUs_ = -1;
    // Since when the share given up has stood above kGivenUpShare.
    int64_t tooManySinceUs_ = -1;
    // What each step needed at the full frame rate when it was left downwards; 0: unknown.
    std::vector<double> neededBps_;
};

} // namespace Halvoren::RTC
