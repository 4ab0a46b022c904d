/*
 * Decides how many 3/4 steps below the source's size an encoder should run. OnFrame and OnKeyFrame
 * gather the evidence, GivenUpShare turns the frames in the window into a share, and Update weighs
 * it against the target and the link's state, moving one step at a time through StepTo. Times
 * share one microsecond clock, with -1 for never, so callers pass times that are not negative and
 * do not go back.
 */
#include "rtc/pc/ResolutionSteps.h"

#include <algorithm>

namespace Halvoren::RTC {

ResolutionSteps::Size ResolutionSteps::Scaled(Size source, int step)
{
    if (step <= 0)
        return source;
    int64_t width = source.width;
    int64_t height = source.height;
    // Evening waits until after the loop: 426x240 at step 2 goes through 319x180 to 239x135 and
    // gives 238x134.
    for (int i = 0; i < step; ++i) {
        width = width * 3 / 4;
        height = height * 3 / 4;
    }
    // Even sizes: 4:2:0 chroma halves them.
    return {int(width & ~int64_t(1)), int(height & ~int64_t(1))};
}

// For 640x480 step 4 is 202x150 and step 5 would be 112 high, so the answer is 4.
int ResolutionSteps::MostSteps(Size source)
{
    int steps = 0;
    for (;;) {
        const Size next = Scaled(source, steps + 1);
        if (std::min(next.width, next.height) < kMinSide)
            return steps;
        ++steps;
    }
}

void ResolutionSteps::OnFrame(int64_t nowUs, bool givenUp)
{
    if (firstUs_ < 0)
        firstUs_ = nowUs;
    // A key frame is several frames' worth: the frames given up for it say nothing of the size.
    // Nor are those a fall in the target costs while the encoder follows it down.
    if ((lastStepUs_ >= 0 && nowUs - lastStepUs_ < kSettleUs) || (lastKeyFrameUs_ >= 0 && nowUs - lastKeyFrameUs_ < kSettleUs)
        || (lastFallUs_ >= 0 && nowUs - lastFallUs_ < kFallSettleUs))
        return;
    frames_.push_back({nowUs, givenUp});
    while (!frames_.empty() && frames_.front().atUs <= nowUs - kWindowUs)
        frames_.pop_front();
}

void ResolutionSteps::OnKeyFrame(int64_t nowUs)
{
    lastKeyFrameUs_ = nowUs;
}

double ResolutionSteps::GivenUpShare(int64_t nowUs) const
{
    // After a step at 10 s counting starts at 11 s, so the share is known from 14 s.
    const int64_t countedFrom = lastStepUs_ >= 0 ? lastStepUs_ + kSettleUs : firstUs_;
    if (firstUs_ < 0 || nowUs - countedFrom < kWindowUs)
        return -1;
    size_t counted = 0;
    size_t givenUp = 0;
    for (const auto& frame : frames_) {
        // OnFrame returns before pruning while things settle, so old frames can still be queued.
        if (frame.atUs <= nowUs - kWindowUs)
            continue;
        ++counted;
        givenUp += frame.givenUp ? 1 : 0;
    }
    return counted ? double(givenUp) / double(counted) : -1;
}

void ResolutionSteps::StepTo(int step, int64_t nowUs)
{
    // A step down ends the last step up's trial, which failed when the back-off grew for it.
    lastUpUs_ = step < step_ ? nowUs : -1;
    step_ = step;
    lastStepUs_ = nowUs;
    roomSinceUs_ = -1;
    tooManySinceUs_ = -1;
    frames_.clear();
}

int ResolutionSteps::Update(int64_t nowUs, Size source, int targetBps, bool linkLimited)
{
    if (firstUs_ < 0)
        firstUs_ = nowUs;
    // Compared with the previous call only: 1,000,000 to 890,000 is a fall, a series of 5%
    // decreases is not.
    if (lastTargetBps_ > 0 && double(targetBps) < kFallShare * double(lastTargetBps_))
        lastFallUs_ = nowUs;
    lastTargetBps_ = targetBps;
    const int most = MostSteps(source);
    if (step_ > most)
        step_ = most;
    if (neededBps_.size() < size_t(most) + 1)
        neededBps_.resize(size_t(most) + 1, 0.0);
    if (linkLimited) {
        freeSinceUs_ = -1;
        if (limitedSinceUs_ < 0)
            limitedSinceUs_ = nowUs;
    } else {
        limitedSinceUs_ = -1;
        if (freeSinceUs_ < 0)
            freeSinceUs_ = nowUs;
    }
    // A step up that held this long was right: the next one need not wait.
    if (lastUpUs_ >= 0 && nowUs - lastUpUs_ >= kFailedUpUs)
        upBackoffUs_ = 0;

    const bool room = step_ > 0 && neededBps_[size_t(step_ - 1)] > 0
        && double(targetBps) >= neededBps_[size_t(step_ - 1)] * kUpMargin;
    if (!room)
        roomSinceUs_ = -1;
    else if (roomSinceUs_ < 0)
        roomSinceUs_ = nowUs;

    const double share = GivenUpShare(nowUs);
    // An unknown share is -1 and lands here too, so it can never start a step down.
    if (share <= kGivenUpShare)
        tooManySinceUs_ = -1;
    else if (tooManySinceUs_ < 0)
        tooManySinceUs_ = nowUs;

    if (nowUs - firstUs_ < kRampUs || (lastStepUs_ >= 0 && nowUs - lastStepUs_ < kMinStepIntervalUs))
        return step_;

    if (step_ < most && linkLimited && nowUs - limitedSinceUs_ >= kSustainedUs && tooManySinceUs_ >= 0
        && nowUs - tooManySinceUs_ >= kSustainedUs) {
        // A target of 490,000 with 2% given up gives 500,000. The floor of 0.1 avoids dividing by
        // zero when every frame was given up.
        neededBps_[size_t(step_)] = double(targetBps) / std::max(0.1, 1.0 - share);
        // Must precede StepTo, which clears lastUpUs_ on a step down.
        if (lastUpUs_ >= 0 && nowUs - lastUpUs_ < kFailedUpUs)
            upBackoffUs_ = upBackoffUs_ ? std::min(2 * upBackoffUs_, kMostBackoffUs) : kFirstBackoffUs;
        StepTo(step_ + 1, nowUs);
        return step_;
    }
    if (step_ > 0 && nowUs - lastStepUs_ >= upBackoffUs_) {
        const bool free = freeSinceUs_ >= 0 && nowUs - freeSinceUs_ >= kUpAfterUs;
        const bool roomLong = roomSinceUs_ >= 0 && nowUs - roomSinceUs_ >= kUpAfterUs;
        // StepTo restarts roomSinceUs_ but not freeSinceUs_, so on a free link further steps up
        // wait only for kMinStepIntervalUs and any back-off.
        if (free || roomLong)
            StepTo(step_ - 1, nowUs);
    }
    return step_;
}

} // namespace Halvoren::RTC
