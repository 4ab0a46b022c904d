#include "base/Executor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <pthread.h>

namespace HalvorenBase {

namespace {

class MainExecutor : public Executor {
public:
    void post(Task task) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // Posted events to one receiver keep the order in which one thread posted them.
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    }

    void postAfter(std::chrono::nanoseconds delay, Task task) override
    {
        if (delay <= std::chrono::nanoseconds::zero()) {
            post(std::move(task));
            return;
        }
        // The timer is started on the main thread, where it fires.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
        post([ms, task = std::move(task)]() mutable {
            QTimer::singleShot(ms, Qt::PreciseTimer, QCoreApplication::instance(), std::move(task));
        });
    }
};

} // namespace

std::shared_ptr<Executor> Executor::main()
{
    static const std::shared_ptr<Executor> instance = std::make_shared<MainExecutor>();
    return instance;
}

SerialExecutor::SerialExecutor(QString name)
    : thread_([this] { run(); })
{
    pthread_setname_np(thread_.native_handle(), name.left(15).toUtf8().constData());
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id())
        thread_.detach();
    else
        thread_.join();
}

void SerialExecutor::post(Task task)
{
    postAfter(std::chrono::nanoseconds::zero(), std::move(task));
}

void SerialExecutor::postAfter(std::chrono::nanoseconds delay, Task task)
{
    {
        std::lock_guard lock(mutex_);
        if (stop_)
            return;
        const auto deadline = std::chrono::steady_clock::now() + std::max(delay, std::chrono::nanoseconds::zero());
        queue_.emplace(Key{delay > std::chrono::nanoseconds::zero() ? deadline : std::chrono::steady_clock::time_point{},
                           sequence_++},
                       std::move(task));
    }
    wake_.notify_all();
}

bool SerialExecutor::isCurrent() const
{
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialExecutor::run()
{
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (queue_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto first = queue_.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            wake_.wait_until(lock, first->first.first);
            continue;
        }
        Task task = std::move(first->second);
        queue_.erase(first);
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
    // Dropped outside the lock: a task's captures may post again as they go.
    auto dropped = std::move(queue_);
    lock.unlock();
}

} // namespace HalvorenBase
