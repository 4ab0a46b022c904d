#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Halvoren::Configuration {

// A lock whose waiter can give up. It stands in for std::timed_mutex, whose timed wait locks through
// pthread_mutex_clocklock: ThreadSanitizer does not intercept that call, so it never saw the lock taken
// and reported everything the lock guards as a race. Built from a plain mutex and a condition
// variable, which every sanitizer follows. Any thread may call any member.
class TimedLock {
public:
    void lock()
    {
        std::unique_lock guard(mutex_);
        released_.wait(guard, [this] { return !held_; });
        held_ = true;
    }

    bool try_lock_for(std::chrono::milliseconds timeout)
    {
        std::unique_lock guard(mutex_);
        if (!released_.wait_for(guard, timeout, [this] { return !held_; }))
            return false;
        held_ = true;
        return true;
    }

    void unlock()
    {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        released_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false; // guarded by mutex_
};

} // namespace Halvoren::Configuration
