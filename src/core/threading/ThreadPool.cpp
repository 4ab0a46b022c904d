#include "threading/ThreadPool.h"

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
    {
        std::lock_guard lock(mutex);
        tasks.push_back(task);
    }
    condition.notify_one();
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

    std::deque<std::shared_ptr<Task>> left;
    {
        std::lock_guard lock(mutex);
        left.swap(tasks);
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
            condition.wait(lock, [this] { return stop || !tasks.empty(); });
            if (stop)
                return;
            task = std::move(tasks.front());
            tasks.pop_front();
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
