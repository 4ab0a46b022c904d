/*
 * Lets callers hand work to background threads: Dispatch adds a task and wakes one sleeper, and
 * Work takes tasks from the front until told to quit.
 */
#include "threading/DispatchQueue.h"

namespace Halvoren {

DispatchQueue::DispatchQueue(size_t threadCount)
{
    for (size_t i = 0; i < threadCount; ++i)
        workers_.emplace_back([this] { Work(); });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so a worker that has just found nothing to do cannot miss the
        // wake-up.
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
}

void DispatchQueue::Dispatch(std::function<void()>&& task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void DispatchQueue::Work()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return !tasks_.empty() || quit_; });
        // Tested before the FIFO, so quitting wins over waiting tasks.
        if (quit_)
            return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        // Whatever the task captured goes outside the lock too.
        task = nullptr;
        lock.lock();
    }
}

} // namespace Halvoren
