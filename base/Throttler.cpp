/*
 * Turns each request into a cancellable WorkItem and posts it on the queue, where the newest
 * request has cancelled the one before. The item stamps its start into the shared state when it
 * runs, and the next throttle() reads that stamp to choose between no delay and the full minimum.
 */
#include "base/Throttler.h"

namespace HalvorenBase {

double DispatchTimeInterval::inSeconds() const
{
    switch (unit_) {
    case Unit::seconds:
        return double(count_);
    case Unit::milliseconds:
        return double(count_) * 0.001;
    case Unit::microseconds:
        return double(count_) * 0.000001;
    case Unit::nanoseconds:
        return double(count_) * 0.000000001;
    case Unit::never:
        break;
    }
    return 0;
}

std::optional<std::chrono::nanoseconds> DispatchTimeInterval::duration() const
{
    switch (unit_) {
    case Unit::seconds:
        return std::chrono::seconds(count_);
    case Unit::milliseconds:
        return std::chrono::milliseconds(count_);
    case Unit::microseconds:
        return std::chrono::microseconds(count_);
    case Unit::nanoseconds:
        return std::chrono::nanoseconds(count_);
    case Unit::never:
        break;
    }
    return std::nullopt;
}

Throttler::Throttler(DispatchTimeInterval minimumDelay, std::shared_ptr<Executor> queue, Clock clock)
    : minimumDelay_(minimumDelay), queue_(std::move(queue)), clock_(std::move(clock))
{
}

void Throttler::throttle(std::function<void()> block)
{
    workItem_->cancel();
    // The item holds the state weakly, so work still queued when the throttler goes away runs its
    // block without stamping.
    workItem_ = std::make_shared<WorkItem>([weak = std::weak_ptr<Shared>(shared_), clock = clock_,
                                            block = std::move(block)] {
        if (auto shared = weak.lock())
            shared->previousRun.store(clock().time_since_epoch().count());
        block();
    });

    // With a 100 ms minimum and a run at 0, a request at 150 ms is posted without delay; one at 30
    // ms runs at 130 ms.
    const std::int64_t previous = shared_->previousRun.load();
    const std::int64_t now = clock_().time_since_epoch().count();
    // Before the first run the previous one lies in the distant past: always long enough ago.
    const bool longAgo = previous == INT64_MIN
                         || double(now - previous) * 1e-9 > minimumDelay_.inSeconds();
    std::chrono::nanoseconds delay = std::chrono::nanoseconds::zero();
    if (!longAgo) {
        const auto minimum = minimumDelay_.duration();
        // A deadline of never never comes.
        if (!minimum)
            return;
        delay = *minimum;
    }
    queue_->postAfter(delay, [item = workItem_] { item->perform(); });
}

void Throttler::cancel()
{
    // A block that has already started runs to its end.
    workItem_->cancel();
}

} // namespace HalvorenBase
