#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/Executor.h"

namespace HalvorenUI {

// Paces rendering work to a frame rate in step with the display's refresh: a thread of its own wakes
// at every refresh period, counts the elapsed periods and, once a frame interval (1/fps) has passed,
// ticks; ticks still pending on the executor are merged into one call of onRender there. The first
// refresh after start() ticks at once; fps 0 ticks only then. One run per object: a stopped link does
// not start again.
// Threads: start/stop/destruction on the owner's thread; the refresh thread touches only the atomic
// pacing fields and posts to the executor; onRender runs on the executor. stop() (and so destruction)
// joins the refresh thread before it returns, and a call posted before the object went does nothing.
class DisplayLink {
public:
    // refreshRate: refreshes a second (0: the primary screen's, 60 without one).
    DisplayLink(std::shared_ptr<HalvorenBase::Executor> executor, unsigned fps, std::function<void()> onRender,
                double refreshRate = 0);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    void start();
    void stop();
    bool isRunning() const { return running_.load(); }

    // The pacing rule for one refresh of that many seconds; true when it ticks (the caller then merges
    // it into the executor's pending call).
    bool refresh(double periodSeconds);

    double frameInterval() const { return interval_; }

private:
    void tick();
    void run();

    struct Shared {
        std::atomic<bool> alive{true};
        std::atomic<bool> pending{false};
        std::function<void()> onRender;
    };

    std::shared_ptr<HalvorenBase::Executor> executor_;
    std::shared_ptr<Shared> shared_;
    const double interval_;
    double refreshRate_;
    std::atomic<double> elapsed_{0};
    std::atomic<bool> ticked_{false};
    std::atomic<bool> running_{false};
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace HalvorenUI
