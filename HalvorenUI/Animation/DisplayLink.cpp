/*
 * Drives a render callback at a limited frame rate: start() launches a thread whose loop hands the
 * refresh period to refresh(), and tick() posts to the executor when that returns true. The posted
 * closure holds only the Shared block, not the link, so it may outlive the link. mutex_ guards the
 * start and stop transitions and is also the lock the loop waits on.
 */
#include "HalvorenUI/Animation/DisplayLink.h"

#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <limits>

namespace HalvorenUI {

DisplayLink::DisplayLink(std::shared_ptr<HalvorenBase::Executor> executor, unsigned fps, std::function<void()> onRender,
                         double refreshRate)
    : executor_(std::move(executor))
    , shared_(std::make_shared<Shared>())
    , interval_(fps == 0 ? std::numeric_limits<double>::infinity() : 1.0 / double(fps))
    , refreshRate_(refreshRate)
{
    shared_->onRender = std::move(onRender);
    if (refreshRate_ <= 0) {
        QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
        refreshRate_ = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
    }
}

DisplayLink::~DisplayLink()
{
    stop();
    // A call already posted finds the object gone.
    shared_->alive = false;
}

void DisplayLink::start()
{
    std::lock_guard lock(mutex_);
    if (running_ || stopped_)
        return;
    running_ = true;
    ticked_ = false;
    elapsed_ = 0;
    thread_ = std::thread([this] { run(); });
}

void DisplayLink::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        running_ = false;
        stopped_ = true;
    }
    // Outside the lock: the loop must take it again to wake and leave, so joining while holding it
    // would deadlock.
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool DisplayLink::refresh(double periodSeconds)
{
    if (ticked_.load()) {
        // At 60 Hz and 30 fps, the first refresh after a tick reaches 1/60 s and waits; the second
        // reaches 1/30 s and ticks.
        const double elapsed = elapsed_.load() + periodSeconds;
        if (elapsed < interval_) {
            elapsed_ = elapsed;
            return false;
        }
    }
    ticked_ = true;
    elapsed_ = 0;
    return true;
}

void DisplayLink::tick()
{
    // Merged: one call on the executor for every batch of ticks it has not run yet.
    if (shared_->pending.exchange(true))
        return;
    executor_->post([shared = shared_] {
        // Cleared before rendering, so a tick that arrives during onRender posts a new call
        // instead of being lost.
        shared->pending = false;
        if (shared->alive && shared->onRender)
            shared->onRender();
    });
}

void DisplayLink::run()
{
    const double period = 1.0 / refreshRate_;
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(period));
    auto next = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    while (running_) {
        if (refresh(period))
            tick();
        // Steps from the previous deadline, not from now, so the time a pass takes does not add up
        // as drift.
        next += step;
        wake_.wait_until(lock, next, [this] { return !running_; });
    }
}

} // namespace HalvorenUI
