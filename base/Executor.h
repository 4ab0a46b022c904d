#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace HalvorenBase {

// Where work runs: the application's main thread, a serial worker thread, or a test's own. Tasks
// posted from one thread to one executor run in the order they were posted; delayed tasks run once
// their delay has passed. Any thread may post.
class Executor {
public:
    using Task = std::function<void()>;
    virtual ~Executor() = default;

    virtual void post(Task task) = 0;
    virtual void postAfter(std::chrono::nanoseconds delay, Task task) = 0;

    // The application thread: a queued call into the QCoreApplication's thread. Without an
    // application object the task is dropped (there is no main loop to run it).
    static std::shared_ptr<Executor> main();
};

// A worker thread of its own that runs tasks one after another: due tasks by deadline, then in
// posting order. Destroying it stops the thread; tasks not yet run are dropped.
// Threads: post/postAfter from any thread; tasks run on the worker; mutex_ guards queue_ and stop_.
class SerialExecutor : public Executor {
public:
    explicit SerialExecutor(QString name = QStringLiteral("serial"));
    ~SerialExecutor() override;

    void post(Task task) override;
    void postAfter(std::chrono::nanoseconds delay, Task task) override;
    // Whether the calling thread is this executor's worker.
    bool isCurrent() const;

private:
    void run();

    using Key = std::pair<std::chrono::steady_clock::time_point, unsigned long long>;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<Key, Task> queue_;
    unsigned long long sequence_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace HalvorenBase
