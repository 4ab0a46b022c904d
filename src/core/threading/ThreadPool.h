#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvoren {

// A fixed set of workers that run queued functions in arrival order. Any thread may Enqueue and
// wait on a task; mutex guards stop and tasks; each task's mutex guards its done flag. No lock is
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
    // Joins the workers, then runs every task still queued on the calling thread.
    void Stop();

private:
    void ThreadLoop();
    static void Run(Task& task);

    bool stop = false;
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<Task>> tasks;
};

} // namespace Halvoren
