#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "base/Executor.h"

namespace HalvorenBase::Test {

// An executor on a fake clock: tasks run only when the test advances the clock (due ones, by deadline
// then posting order). Threads: post from any thread, advance from the test's.
class ManualExecutor : public Executor {
public:
    using Clock = std::chrono::steady_clock;

    void post(Task task) override { postAfter(std::chrono::nanoseconds::zero(), std::move(task)); }
    void postAfter(std::chrono::nanoseconds delay, Task task) override
    {
        std::lock_guard lock(mutex_);
        tasks_.emplace(std::make_pair(now_ + delay, sequence_++), std::move(task));
    }
    Clock::time_point now() const
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // Moves the clock forward, running every task that falls due on the way at its own time.
    void advance(std::chrono::nanoseconds by)
    {
        const Clock::time_point until = now() + by;
        while (true) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                auto first = tasks_.begin();
                if (first == tasks_.end() || first->first.first > until) {
                    now_ = until;
                    return;
                }
                now_ = std::max(now_, first->first.first);
                task = std::move(first->second);
                tasks_.erase(first);
            }
            task();
        }
    }
    std::size_t pending() const
    {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

private:
    mutable std::mutex mutex_;
    Clock::time_point now_ = Clock::time_point(std::chrono::hours(1000));
    unsigned long long sequence_ = 0;
    std::map<std::pair<Clock::time_point, unsigned long long>, Task> tasks_;
};

} // namespace HalvorenBase::Test
