#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvoren {

// A fixed set of workers that run queued functions in arrival order. Any thread may Enqueue and
// wait on a task; mutex guards stop, the ring and every worker's own queue and idle flag; each
// task's mutex guards its done flag. No lock is held while a function runs. Each worker sleeps on
// its own condition, so a task meant for one worker wakes that worker only.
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
    // The same, but record i goes to worker i (modulo the worker count) when that worker is idle,
    // so work split the same way every frame finds its part in the cache of the worker that did
    // it the last time; a record whose worker is busy is queued for any worker. Without workers
    // the records wait for Stop, as queued ones do.
    void EnqueueBatchOnWorkers(const std::vector<std::shared_ptr<Task>>& tasks, size_t count);
    // Joins the workers, then runs every task still queued on the calling thread.
    void Stop();

private:
    struct Worker {
        std::condition_variable condition;
        // Tasks for this worker only, in order, from `head` on (the slots are reused).
        std::vector<std::shared_ptr<Task>> own;
        size_t head = 0;
        // Asleep (or about to sleep) and not yet woken for a task.
        bool idle = false;
        // Inside a task's function; written by the worker only, read under mutex by producers.
        std::atomic<bool> running{false};
    };

    struct WokenWorkers;

    void ThreadLoop(size_t index);
    static void Run(Task& task);
    static void MarkDone(Task& task);
    // Both with mutex held. A ring rather than a deque: steady use reuses its slots.
    void Push(std::shared_ptr<Task> task);
    std::shared_ptr<Task> Pop();
    // With mutex held: the first idle worker from index `from` on (cyclically), marked as woken, or
    // null when all are busy.
    Worker* ClaimIdleWorker(size_t from);
    std::shared_ptr<Task> TakeOwn(Worker& worker);

    bool stop_ = false;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Worker>> state_;
    std::vector<std::thread> workers_;
    std::vector<std::shared_ptr<Task>> ring_;
    size_t head_ = 0;
    size_t queued_ = 0;
};

} // namespace Halvoren
