#include "threading/ThreadPool.h"

#include <algorithm>
#include <array>

namespace Halvoren {

namespace {

// A batch's records go back to not done before any is queued, so a Wait() of this round cannot see
// the last round's flag; gives how many of them the batch holds.
size_t MarkNotDone(const std::vector<std::shared_ptr<ThreadPool::Task>>& tasks, size_t count)
{
    count = std::min(count, tasks.size());
    for (size_t i = 0; i < count; ++i) {
        std::lock_guard taskLock(tasks[i]->mutex);
        tasks[i]->done = false;
    }
    return count;
}

} // namespace

// The workers a batch woke, signalled once the pool's lock is free; kept on the stack, as a
// batch is queued every frame. Beyond its size a worker is signalled at once, under the lock.
struct ThreadPool::WokenWorkers {
    void Add(Worker* worker)
    {
        if (count < workers.size())
            workers[count++] = worker;
        else
            worker->condition.notify_one();
    }
    void NotifyAll()
    {
        for (size_t i = 0; i < count; ++i)
            workers[i]->condition.notify_one();
    }
    std::array<Worker*, 32> workers{};
    size_t count = 0;
};

void ThreadPool::Task::Wait()
{
    std::unique_lock lock(mutex);
    condition.wait(lock, [this] { return done; });
}

ThreadPool::ThreadPool(unsigned workerCount)
{
    state_.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i)
        state_.push_back(std::make_unique<Worker>());
    workers_.reserve(workerCount);
    try {
        for (unsigned i = 0; i < workerCount; ++i)
            workers_.emplace_back(&ThreadPool::ThreadLoop, this, size_t(i));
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
    if (Worker* worker = ClaimIdleWorker(0))
        worker->condition.notify_one();
}

void ThreadPool::EnqueueBatch(const std::vector<std::shared_ptr<Task>>& tasks, size_t count)
{
    count = MarkNotDone(tasks, count);
    WokenWorkers woken;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count; ++i) {
            Push(tasks[i]);
            if (Worker* worker = ClaimIdleWorker(0))
                woken.Add(worker);
        }
    }
    woken.NotifyAll();
}

void ThreadPool::EnqueueBatchOnWorkers(const std::vector<std::shared_ptr<Task>>& tasks, size_t count)
{
    count = MarkNotDone(tasks, count);
    WokenWorkers woken;
    {
        std::lock_guard lock(mutex_);
        for (size_t i = 0; i < count; ++i) {
            Worker* preferred = state_.empty() ? nullptr : state_[i % state_.size()].get();
            // A worker running something else (or the calling thread itself, when a task queues
            // work) would hold the record back: any worker takes it from the ring instead. One
            // that has only just finished a task looks at its own queue before it sleeps.
            if (preferred && !preferred->running.load(std::memory_order_acquire)) {
                preferred->own.push_back(tasks[i]);
                if (preferred->idle) {
                    preferred->idle = false;
                    woken.Add(preferred);
                }
                continue;
            }
            Push(tasks[i]);
            // Preferably one this batch does not place records on.
            if (Worker* worker = ClaimIdleWorker(count))
                woken.Add(worker);
        }
    }
    woken.NotifyAll();
}

ThreadPool::Worker* ThreadPool::ClaimIdleWorker(size_t from)
{
    for (size_t i = 0; i < state_.size(); ++i) {
        Worker& worker = *state_[(from + i) % state_.size()];
        if (worker.idle) {
            worker.idle = false;
            return &worker;
        }
    }
    return nullptr;
}

std::shared_ptr<ThreadPool::Task> ThreadPool::TakeOwn(Worker& worker)
{
    if (worker.head == worker.own.size())
        return nullptr;
    std::shared_ptr<Task> task = std::move(worker.own[worker.head++]);
    if (worker.head == worker.own.size()) {
        worker.own.clear();
        worker.head = 0;
    }
    return task;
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
    for (auto& worker : state_)
        worker->condition.notify_all();
    for (auto& worker : workers_)
        worker.join();
    workers_.clear();

    std::vector<std::shared_ptr<Task>> left;
    {
        std::lock_guard lock(mutex_);
        while (queued_ > 0)
            left.push_back(Pop());
        for (auto& worker : state_) {
            while (auto task = TakeOwn(*worker))
                left.push_back(std::move(task));
        }
    }
    for (const auto& task : left)
        Run(*task);
}

void ThreadPool::ThreadLoop(size_t index)
{
    Worker& worker = *state_[index];
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        std::shared_ptr<Task> task = TakeOwn(worker);
        if (!task && queued_ > 0)
            task = Pop();
        if (task) {
            worker.running.store(true, std::memory_order_relaxed);
            lock.unlock();
            task->function();
            // Cleared before the task is marked done: its owner, once woken, may queue the next
            // batch and must find this worker free for it.
            worker.running.store(false, std::memory_order_release);
            MarkDone(*task);
            task.reset();
            lock.lock();
            continue;
        }
        worker.idle = true;
        worker.condition.wait(lock, [&] { return stop_ || !worker.idle; });
    }
}

void ThreadPool::Run(Task& task)
{
    task.function();
    MarkDone(task);
}

void ThreadPool::MarkDone(Task& task)
{
    {
        std::lock_guard lock(task.mutex);
        task.done = true;
    }
    task.condition.notify_all();
}

} // namespace Halvoren
