#include "windows/VulkanWindow/VideoFrameGathering.h"

#include <algorithm>
#include <iterator>

namespace Halvoren::Render {

namespace {

// The period follows a stream's rate changes within a few pictures, and one late picture moves it little.
constexpr int kPeriodSmoothing = 4;
// A picture this share of its period after its time is still waited for.
constexpr int kLateShare = 8;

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
    for (const auto& [key, view] : views_)
        if (IsSending(view, now))
            shortest = std::min(shortest, view.period);
    if (shortest == Clock::duration::max())
        return now;
    // Waits for the views whose next picture is expected within half a period of the first waiting one
    // (a little late: pictures come a few milliseconds off their pace). A view expected later is not
    // waited for: its picture starts the next frame's gathering, so the frames settle on one a period
    // whatever the window takes to draw, and never fall behind the views.
    const Clock::time_point latest = *firstWaiting_ + shortest / 2;
    std::optional<Clock::time_point> due;
    for (const auto& [key, view] : views_) {
        if (!IsSending(view, now) || view.waiting)
            continue;
        const Clock::time_point expected = view.last + view.period;
        if (expected <= latest)
            due = std::max(due.value_or(now), expected + view.period / kLateShare);
    }
    return due ? std::max(*due, now) : now;
}

void VideoFrameGathering::FrameStarted(Clock::time_point now)
{
    firstWaiting_.reset();
    for (auto it = views_.begin(); it != views_.end();) {
        it->second.waiting = false;
        // Long quiet: forgotten (its period is stale, and the view may be gone).
        it = now - it->second.last > 4 * kLongestPeriod ? views_.erase(it) : std::next(it);
    }
}


} // namespace Halvoren::Render
