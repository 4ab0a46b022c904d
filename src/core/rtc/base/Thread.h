#pragma once

#include "rtc/base/Units.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace Halvoren::RTC {

// A thread that runs posted tasks in order (delayed ones when due). Thread: Post*, BlockingCall,
// IsCurrent from any thread; Start and Stop from the owner. mutex_ guards the queues and the flags;
// id_ is the running thread's own ID, atomic since IsCurrent reads it from anywhere while Start and
// Stop change thread_.
class Thread {
public:
    static std::unique_ptr<Thread> Create();
    // Same as Create: our network side runs in GStreamer, not on a socket server of ours.
    static std::unique_ptr<Thread> CreateWithSocketServer() { return Create(); }

    ~Thread();

    bool SetName(const std::string& name);
    bool Start();
    // Runs the tasks already due, drops the delayed ones and joins.
    void Stop();
    bool IsCurrent() const;

    void PostTask(std::function<void()> task);
    void PostDelayedTask(std::function<void()> task, TimeDelta delay);

    // Runs the function on this thread and waits for its result (inline when already on it).
    template <typename F>
    auto BlockingCall(F&& function) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (IsCurrent())
            return function();
        std::packaged_task<R()> task(std::forward<F>(function));
        auto future = task.get_future();
        // Checked and queued under one lock: a Stop in between would leave the task unrun and
        // this caller waiting for good. Once the thread stops, the call runs here instead.
        if (!PostWhileRunning([&task] { task(); }))
            task();
        return future.get();
    }

private:
    Thread();
    void Run();
    bool PostWhileRunning(std::function<void()> task);

    struct Delayed {
        int64_t dueUs;
        uint64_t order;
        std::function<void()> task;
    };

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<Delayed> delayed_;
    uint64_t nextOrder_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    std::atomic<std::thread::id> id_;
    std::string name_ = "rtc";
    std::thread thread_;
};

} // namespace Halvoren::RTC
