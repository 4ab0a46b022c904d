/*
 * Runs repeating timers on one shared thread, started on demand and joined when the last timer
 * goes. Each tick posts the next one as a delayed task after its own work is done, so a slow tick
 * delays the others instead of overlapping them.
 */
#include "capture/screen/ScreenCaptureThread.h"

#include "rtc/base/Thread.h"
#include "rtc/base/TimeUtils.h"

#include <algorithm>

namespace Halvoren {

// At least 1 µs, so the due time moves forward with each tick.
ScreenCaptureTimer::ScreenCaptureTimer(int64_t intervalUs, std::function<void()> tick)
    : intervalUs_(std::max<int64_t>(intervalUs, 1)), tick_(std::move(tick))
{
}

// A rate of 60 gives 1,000,000 / 60, cut to 16,666 µs; 0.5 and negative rates give 1,000,000 µs.
int64_t ScreenCaptureTimer::IntervalForFrameRate(double frameRate)
{
    // NaN compares false and so becomes one frame a second too.
    const double rate = frameRate >= 1.0 ? frameRate : 1.0;
    return static_cast<int64_t>(1'000'000.0 / rate);
}

ScreenCaptureThread& ScreenCaptureThread::SharedInstance()
{
    static ScreenCaptureThread instance;
    return instance;
}

ScreenCaptureThread::ScreenCaptureThread() = default;

ScreenCaptureThread::~ScreenCaptureThread()
{
    std::lock_guard lock(mutex_);
    StopThreadLocked();
}

void ScreenCaptureThread::AddTimer(const std::shared_ptr<ScreenCaptureTimer>& timer)
{
    if (!timer)
        return;
    auto& self = SharedInstance();
    std::lock_guard lock(self.mutex_);
    self.StartThreadLocked();
    // The caller waits here with mutex_ held, so a tick must not wait for that mutex, which
    // IsRunning and StartCount take too.
    self.thread_->BlockingCall([&self, &timer] {
        // Adding a registered timer again changes nothing, so it does not tick twice as often.
        if (timer->active_)
            return;
        timer->active_ = true;
        timer->nextDueUs_ = RTC::TimeMicros() + timer->intervalUs_;
        self.timers_.push_back(timer);
        self.Schedule(timer);
    });
}

void ScreenCaptureThread::RemoveTimer(const std::shared_ptr<ScreenCaptureTimer>& timer)
{
    if (!timer)
        return;
    auto& self = SharedInstance();
    std::lock_guard lock(self.mutex_);
    self.StartThreadLocked();
    const bool empty = self.thread_->BlockingCall([&self, &timer] {
        timer->active_ = false;
        std::erase(self.timers_, timer);
        return self.timers_.empty();
    });
    if (empty)
        self.StopThreadLocked();
}

bool ScreenCaptureThread::IsRunning() const
{
    std::lock_guard lock(mutex_);
    return thread_ != nullptr;
}

int ScreenCaptureThread::StartCount() const
{
    std::lock_guard lock(mutex_);
    return startCount_;
}

void ScreenCaptureThread::StartThreadLocked()
{
    if (thread_)
        return;
    thread_ = RTC::Thread::Create();
    thread_->SetName("screen-capture");
    thread_->Start();
    ++startCount_;
}

void ScreenCaptureThread::StopThreadLocked()
{
    if (!thread_)
        return;
    // Stop joins; the delayed ticks still queued are dropped with the thread.
    thread_->Stop();
    thread_.reset();
    timers_.clear();
}

void ScreenCaptureThread::Schedule(const std::shared_ptr<ScreenCaptureTimer>& timer)
{
    const int64_t delay = std::max<int64_t>(timer->nextDueUs_ - RTC::TimeMicros(), 0);
    // Weak, so a queued tick does not keep a dropped timer alive.
    std::weak_ptr<ScreenCaptureTimer> weakTimer = timer;
    thread_->PostDelayedTask([this, weakTimer] { Tick(weakTimer); }, RTC::TimeDelta::Micros(delay));
}

void ScreenCaptureThread::Tick(const std::weak_ptr<ScreenCaptureTimer>& weakTimer)
{
    auto timer = weakTimer.lock();
    if (!timer || !timer->active_)
        return;
    timer->tick_();
    if (!timer->active_)
        return;
    // Keep the cadence of the due times; a tick that ran late does not make the next ones bunch up.
    const int64_t now = RTC::TimeMicros();
    // With a 33,333 µs interval and a due time of 100,000, a tick done at 110,000 is next due at
    // 133,333; one done at 200,000 is next due at 233,333.
    timer->nextDueUs_ += timer->intervalUs_;
    if (timer->nextDueUs_ < now)
        timer->nextDueUs_ = now + timer->intervalUs_;
    Schedule(timer);
}

} // namespace Halvoren
