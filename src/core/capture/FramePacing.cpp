#include "capture/FramePacing.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "log/Logger.h"

namespace Halvoren::Stream {

int64_t FramePacer::NowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t FramePacer::IntervalUs(double frameRate)
{
    if (!std::isfinite(frameRate) || frameRate <= 0)
        return 0;
    // Rates below one frame an hour are not rates a source means.
    return frameRate < 1.0 / 3600 ? 0 : static_cast<int64_t>(1000000.0 / frameRate);
}

void FramePacer::SleepUntilFrameEnd(int64_t startUs, double frameRate)
{
    int64_t now = NowUs();
    int64_t reference = statsTimeReference_.load();
    if (reference == 0) {
        statsTimeReference_.compare_exchange_strong(reference, now);
    } else if (now - reference > 5000000 && statsTimeReference_.compare_exchange_strong(reference, now)) {
        const int64_t count = frameCount_.exchange(0);
        const int64_t accumulated = accFrameTime_.exchange(0);
        if (count > 0)
            LOG(Logger::Debug, category_, "Video avg. frame request interval (sleep): %.0fus",
                double(accumulated) / double(count));
    }

    const int64_t interval = IntervalUs(frameRate);
    if (interval == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    const int64_t elapsed = now - startUs;
    if (elapsed < interval) {
        const int64_t remaining = interval - elapsed;
        LOG(Logger::Verbose, category_, "Sleeping for %llu us", static_cast<unsigned long long>(remaining));
        const int64_t sleepStart = now;
        while (NowUs() - sleepStart < remaining - 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        while (NowUs() - sleepStart < remaining) {
        }
    }
    accFrameTime_ += NowUs() - startUs;
    ++frameCount_;
}

} // namespace Halvoren::Stream
