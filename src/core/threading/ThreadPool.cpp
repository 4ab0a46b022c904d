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
    workers.reserve(workerCount);
    try {
        for (unsigned i = 0; i < workerCount; ++i)
            workers.emplace_back(&ThreadPool::ThreadLoop, this);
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
    {
        std::lock_guard lock(mutex);
        Push(task);
    }
    condition.notify_one();
}

void ThreadPool::Push(std::shared_ptr<Task> task)
{
    if (queued == ring.size()) {
        std::vector<std::shared_ptr<Task>> grown(std::max<size_t>(16, ring.size() * 2));
        for (size_t i = 0; i < queued; ++i)
            grown[i] = std::move(ring[(head + i) % ring.size()]);
        ring.swap(grown);
        head = 0;
    }
    ring[(head + queued) % ring.size()] = std::move(task);
    ++queued;
}

std::shared_ptr<ThreadPool::Task> ThreadPool::Pop()
{
    std::shared_ptr<Task> task = std::move(ring[head]);
    head = (head + 1) % ring.size();
    --queued;
    return task;
}

void ThreadPool::Stop()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    condition.notify_all();
    for (auto& worker : workers)
        worker.join();
    workers.clear();

    std::vector<std::shared_ptr<Task>> left;
    {
        std::lock_guard lock(mutex);
        while (queued > 0)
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
            std::unique_lock lock(mutex);
            condition.wait(lock, [this] { return stop || queued > 0; });
            if (stop)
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
