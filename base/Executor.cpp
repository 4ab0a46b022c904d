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
    : thread_([state = state_] { run(state); })
{
    pthread_setname_np(thread_.native_handle(), name.left(15).toUtf8().constData());
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
    }
    state_->wake.notify_all();
    // Released by its own last task: the worker ends on its own once that task returns.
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
        std::lock_guard lock(state_->mutex);
        if (state_->stop)
            return;
        // Immediate tasks sort before every delayed one, among themselves in posting order.
        const auto deadline = delay > std::chrono::nanoseconds::zero() ? std::chrono::steady_clock::now() + delay
                                                                         : std::chrono::steady_clock::time_point{};
        state_->queue.emplace(Key{deadline, state_->sequence++}, std::move(task));
    }
    state_->wake.notify_all();
}

void SerialExecutor::run(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    while (!state->stop) {
        if (state->queue.empty()) {
            state->wake.wait(lock);
            continue;
        }
        auto first = state->queue.begin();
        if (first->first.first > std::chrono::steady_clock::now()) {
            state->wake.wait_until(lock, first->first.first);
            continue;
        }
        Task task = std::move(first->second);
        state->queue.erase(first);
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
    // Dropped outside the lock: a task's captures may post again as they go.
    auto dropped = std::move(state->queue);
    lock.unlock();
}

} // namespace HalvorenBase
