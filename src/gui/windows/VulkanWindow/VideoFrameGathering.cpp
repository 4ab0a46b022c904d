#include "windows/VulkanWindow/VideoFrameGathering.h"

#include <algorithm>
#include <iterator>

namespace Halvoren::Render {

namespace {

// The period follows a stream's rate changes within a few pictures, and one late picture moves it little.
constexpr int kPeriodSmoothing = 4;

} // namespace

void VideoFrameGathering::Arrived(const void* view, Clock::time_point now)
{
    auto [it, added] = views_.try_emplace(view);
    View& v = it->second;
    if (!added) {
        const Clock::duration gap = now - v.last;
        if (gap > kLongestPeriod)
            v.period = {};
        else if (v.period == Clock::duration{})
            v.period = gap;
        else
            v.period += (gap - v.period) / kPeriodSmoothing;
    }
    v.last = now;
    v.waiting = true;
    if (!firstWaiting_)
        firstWaiting_ = now;
}

bool VideoFrameGathering::IsSending(const View& view, Clock::time_point now) const
{
    // Two periods of silence: the stream paused or went; one late picture is not that.
    return view.period != Clock::duration{} && now - view.last <= std::min(2 * view.period, kLongestPeriod);
}

std::optional<VideoFrameGathering::Clock::time_point> VideoFrameGathering::Due(Clock::time_point now) const
{
    if (!firstWaiting_)
        return std::nullopt;
    Clock::duration shortest = Clock::duration::max();
    bool allWaiting = true;
    for (const auto& [key, view] : views_) {
        if (!IsSending(view, now))
            continue;
        allWaiting = allWaiting && view.waiting;
        shortest = std::min(shortest, view.period);
    }
    if (allWaiting)
        return now;
    // A window whose last frame took half a period to draw is not held: pictures come together while it
    // draws anyway, and holding it too would fall behind the views.
    if (lastDrawing_ > shortest / 2)
        return now;
    return *firstWaiting_ + shortest / 2;
}

void VideoFrameGathering::FrameStarted(Clock::time_point now)
{
    firstWaiting_.reset();
    lastFrameStart_ = now;
    for (auto it = views_.begin(); it != views_.end();) {
        it->second.waiting = false;
        // Long quiet: forgotten (its period is stale, and the view may be gone).
        it = now - it->second.last > 4 * kLongestPeriod ? views_.erase(it) : std::next(it);
    }
}

void VideoFrameGathering::FramePresented(Clock::time_point now)
{
    if (lastFrameStart_)
        lastDrawing_ = now - *lastFrameStart_;
}

} // namespace Halvoren::Render
