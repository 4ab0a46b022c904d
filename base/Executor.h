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
// posting order. Destroying it stops the thread (also from one of its own tasks); tasks not yet run
// are dropped. Threads: post/postAfter from any thread; tasks run on the worker; state_->mutex guards
// the queue and the stop flag, and the worker keeps state_ alive until it ends.
class SerialExecutor : public Executor {
public:
    explicit SerialExecutor(QString name = QStringLiteral("serial"));
    ~SerialExecutor() override;

    void post(Task task) override;
    void postAfter(std::chrono::nanoseconds delay, Task task) override;

private:
    using Key = std::pair<std::chrono::steady_clock::time_point, unsigned long long>;
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::map<Key, Task> queue;
        unsigned long long sequence = 0;
        bool stop = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

} // namespace HalvorenBase
