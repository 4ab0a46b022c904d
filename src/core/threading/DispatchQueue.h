#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Halvoren {

// A FIFO of tasks run by a fixed set of worker threads. The mutex guards the FIFO and the quit
// flag; workers never hold it while a task runs, so a task may dispatch more. Destruction stops
// the workers after the tasks they are running; tasks still queued are dropped unrun.
class DispatchQueue {
public:
    explicit DispatchQueue(size_t threadCount = 1);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    void Dispatch(std::function<void()>&& task);

private:
    void Work();

    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::deque<std::function<void()>> tasks_;
    std::condition_variable wake_;
    bool quit_ = false;
};

} // namespace Halvoren
