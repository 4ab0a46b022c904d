#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvoren {

// A fixed set of workers that run queued functions in arrival order. Any thread may Enqueue and
// wait on a task; mutex guards stop and the ring; each task's mutex guards its done flag. No lock is
// held while a function runs.
class ThreadPool {
public:
    struct Task {
        std::function<void()> function;
        std::mutex mutex;
        std::condition_variable condition;
        bool done = false;

        // Returns once the function has run (at once when it already has).
        void Wait();
    };

    // Throws the thread library's error when a worker cannot be started, after stopping the
    // workers already running.
    explicit ThreadPool(unsigned workerCount);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::shared_ptr<Task> Enqueue(const std::function<void()>& function);
    // Queues a task record again once its last run is done, so a caller that runs the same work
    // every frame allocates nothing.
    void Enqueue(const std::shared_ptr<Task>& task);
    // Queues the first `count` records at once, for fork-join work whose caller waits for all of them
    // before it returns (so it keeps the pool alive meanwhile): one lock, and the workers are woken
    // after it is released, so that none wakes only to wait for the lock.
    void EnqueueBatch(const std::vector<std::shared_ptr<Task>>& tasks, size_t count);
    // Joins the workers, then runs every task still queued on the calling thread.
    void Stop();

private:
    void ThreadLoop();
    static void Run(Task& task);
    // Both with mutex held. A ring rather than a deque: steady use reuses its slots.
    void Push(std::shared_ptr<Task> task);
    std::shared_ptr<Task> Pop();

    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<std::thread> workers_;
    std::vector<std::shared_ptr<Task>> ring_;
    size_t head_ = 0;
    size_t queued_ = 0;
};

} // namespace Halvoren
