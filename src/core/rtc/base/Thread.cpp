#include "rtc/base/Thread.h"

#include "rtc/base/TimeUtils.h"

#include <algorithm>
#include <pthread.h>

namespace Halvoren::RTC {

std::unique_ptr<Thread> Thread::Create()
{
    return std::unique_ptr<Thread>(new Thread());
}

Thread::Thread() = default;

Thread::~Thread()
{
    Stop();
}

bool Thread::SetName(const std::string& name)
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    name_ = name;
    return true;
}

bool Thread::Start()
{
    std::lock_guard lock(mutex_);
    if (running_)
        return false;
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
    pthread_setname_np(thread_.native_handle(), name_.substr(0, 15).c_str());
    return true;
}

void Thread::Stop()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return;
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
        id_.store(std::thread::id());
    } else if (thread_.joinable()) {
        thread_.detach();
    }
    // The dropped tasks go after the lock: what they hold (a connection, say) may post to this
    // thread or take other locks as it is released.
    std::vector<Delayed> dropped;
    std::lock_guard lock(mutex_);
    running_ = false;
    dropped.swap(delayed_);
}

bool Thread::IsCurrent() const
{
    return std::this_thread::get_id() == id_.load();
}

bool Thread::PostWhileRunning(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    if (!running_ || stopping_)
        return false;
    tasks_.push_back(std::move(task));
    wake_.notify_one();
    return true;
}

// The wake-up is sent under the lock: the task may run, and its owner destroy this thread, as
// soon as the lock is free, and the poster must not touch the condition after that.
void Thread::PostTask(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_one();
}

void Thread::PostDelayedTask(std::function<void()> task, TimeDelta delay)
{
    std::lock_guard lock(mutex_);
    delayed_.push_back({TimeMicros() + std::max<int64_t>(0, delay.us()), nextOrder_++, std::move(task)});
    wake_.notify_one();
}

void Thread::Run()
{
    // Set before the first task runs; other threads compare against it without the lock.
    id_.store(std::this_thread::get_id());
    std::unique_lock lock(mutex_);
    for (;;) {
        const int64_t now = TimeMicros();
        // Move due delayed tasks to the queue in due order.
        std::sort(delayed_.begin(), delayed_.end(),
                  [](const Delayed& a, const Delayed& b) { return std::tie(a.dueUs, a.order) < std::tie(b.dueUs, b.order); });
        while (!delayed_.empty() && delayed_.front().dueUs <= now) {
            tasks_.push_back(std::move(delayed_.front().task));
            delayed_.erase(delayed_.begin());
        }
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            // Released before the lock is taken again, for the same reason as in Stop.
            task = nullptr;
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
        if (delayed_.empty())
            wake_.wait(lock);
        else
            wake_.wait_for(lock, std::chrono::microseconds(delayed_.front().dueUs - now));
    }
}

} // namespace Halvoren::RTC
