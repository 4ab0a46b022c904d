#include "threading/ThreadPool.h"

#include <algorithm>

namespace Halvoren {

void ThreadPool::Task::Wait()
{
    std::unique_lock lock(mutex);
    condition.wait(lock, [this] { return done; });
}

ThreadPool::ThreadPool(unsigned workerCount)
{
    workers_.reserve(workerCount);
    try {
        for (unsigned i = 0; i < workerCount; ++i)
            workers_.emplace_back(&ThreadPool::ThreadLoop, this);
    } catch (...) {
        Stop();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    Stop();
}

std::shared_ptr<ThreadPool::Task> ThreadPool::Enqueue(const std::function<void()>& function)
{
    auto task = std::make_shared<Task>();
    task->function = function;
    Enqueue(task);
    return task;
}

void ThreadPool::Enqueue(const std::shared_ptr<Task>& task)
{
    {
        std::lock_guard taskLock(task->mutex);
        task->done = false;
    }
    // Woken under the lock: once it is free the task may run and its owner destroy the pool, and
    // this thread must not signal the condition after that.
    std::lock_guard lock(mutex_);
    Push(task);
    condition_.notify_one();
}

void ThreadPool::EnqueueBatch(const std::vector<std::shared_ptr<Task>>& tasks, size_t count)
{
    count = std::min(count, tasks.size());
    for (size_t i = 0; i < count; ++i) {
        std::lock_guard taskLock(tasks[i]->mutex);
        tasks[i]->done = false;
    }
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count; ++i)
            Push(tasks[i]);
    }
    // One wake-up call for all when every worker is wanted.
    if (count >= workers_.size()) {
        condition_.notify_all();
        return;
    }
    for (size_t i = 0; i < count; ++i)
        condition_.notify_one();
}

void ThreadPool::Push(std::shared_ptr<Task> task)
{
    if (queued_ == ring_.size()) {
        std::vector<std::shared_ptr<Task>> grown(std::max<size_t>(16, ring_.size() * 2));
        for (size_t i = 0; i < queued_; ++i)
            grown[i] = std::move(ring_[(head_ + i) % ring_.size()]);
        ring_.swap(grown);
        head_ = 0;
    }
    ring_[(head_ + queued_) % ring_.size()] = std::move(task);
    ++queued_;
}

std::shared_ptr<ThreadPool::Task> ThreadPool::Pop()
{
    std::shared_ptr<Task> task = std::move(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
    --queued_;
    return task;
}

void ThreadPool::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    condition_.notify_all();
    for (auto& worker : workers_)
        worker.join();
    workers_.clear();

    std::vector<std::shared_ptr<Task>> left;
    {
        std::lock_guard lock(mutex_);
        while (queued_ > 0)
            left.push_back(Pop());
    }
    for (const auto& task : left)
        Run(*task);
}

void ThreadPool::ThreadLoop()
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock lock(mutex_);
            condition_.wait(lock, [this] { return stop_ || queued_ > 0; });
            if (stop_)
                return;
            task = Pop();
        }
        Run(*task);
    }
}

void ThreadPool::Run(Task& task)
{
    task.function();
    {
        std::lock_guard lock(task.mutex);
        task.done = true;
    }
    task.condition.notify_all();
}

} // namespace Halvoren
