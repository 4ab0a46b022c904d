#include "modules/Renderer/FrameRateCounter.h"

#include <algorithm>

namespace Halvoren {

FrameRateMeasurement FrameRateCounter::Tick(Clock::time_point now)
{
    samples_.push_back(now);
    const Clock::time_point oldest = now - std::chrono::seconds(10);
    samples_.erase(std::remove_if(samples_.begin(), samples_.end(),
                                  [oldest](Clock::time_point sample) { return sample < oldest; }),
                   samples_.end());
    if (samples_.size() < 2)
        return {};
    // Whole milliseconds, as the rate is shown; a burst inside one millisecond counts as spanning one,
    // the most this resolution can tell, rather than dividing by zero.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(samples_.back() - samples_.front()).count();
    const double rate = double(samples_.size() - 1) * 1000.0 / double(std::max<int64_t>(span, 1));
    return {static_cast<float>(rate),
            std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()};
}

} // namespace Halvoren
