#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Halvoren::RTC {
class Thread;
}

namespace Halvoren {

// A repeating timer of the shared screen-capture thread. Its tick runs on that thread, except for
// Fire, which runs it on the caller's thread.
class ScreenCaptureTimer {
public:
    ScreenCaptureTimer(int64_t intervalUs, std::function<void()> tick);

    int64_t intervalUs() const { return intervalUs_; }
    void Fire() { tick_(); }

    // The interval of a frame timer: the share's frame rate, never slower than one pull a second
    // (a rate of 0 or below one is taken as one).
    static int64_t IntervalForFrameRate(double frameRate);

private:
    friend class ScreenCaptureThread;

    const int64_t intervalUs_;
    const std::function<void()> tick_;
    // Only on the capture thread: set while the timer is registered.
    bool active_ = false;
    int64_t nextDueUs_ = 0;
};

// The one thread on which every desktop capturer's frame timer runs, so all frame pulls and their
// conversions run one after another. It runs only while at least one timer is registered.
// Threads: AddTimer and RemoveTimer from any thread, serialised by mutex_, which also guards thread_;
// the add or remove itself runs on the capture thread while the caller waits, so timers_ and the
// timers' state are only touched there.
class ScreenCaptureThread {
public:
    static ScreenCaptureThread& SharedInstance();

    // Starts the thread when none runs and schedules the timer; returns once it is registered.
    static void AddTimer(const std::shared_ptr<ScreenCaptureTimer>& timer);
    // Null does nothing. Otherwise (starting the thread when none runs) unregisters the timer and
    // stops the thread when no timer is left. No tick of the timer runs after this returns.
    static void RemoveTimer(const std::shared_ptr<ScreenCaptureTimer>& timer);

    bool IsRunning() const;
    // Threads started so far in this process (a new share after the last one ended starts a new one).
    int StartCount() const;

private:
    ScreenCaptureThread();
    ~ScreenCaptureThread();

    void StartThreadLocked();
    void StopThreadLocked();
    void Schedule(const std::shared_ptr<ScreenCaptureTimer>& timer);
    void Tick(const std::weak_ptr<ScreenCaptureTimer>& weakTimer);

    mutable std::mutex mutex_;
    std::unique_ptr<RTC::Thread> thread_;
    int startCount_ = 0;
    std::vector<std::shared_ptr<ScreenCaptureTimer>> timers_;
};

} // namespace Halvoren
