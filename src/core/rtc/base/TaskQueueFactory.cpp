#include "rtc/base/TaskQueueFactory.h"

#include "rtc/base/Thread.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace Halvoren::RTC {

namespace {

thread_local TaskQueueBase* currentQueue = nullptr;

// A task queue on an rtc Thread. Post* and Delete from any thread; deleted_ is atomic and read on the
// queue's thread: tasks still queued when Delete starts are dropped without running, as callers expect
// of a deleted queue (they may be destroying what the tasks point at).
class ThreadTaskQueue final : public TaskQueueBase {
public:
    explicit ThreadTaskQueue(std::string_view name) : thread_(Thread::Create())
    {
        thread_->SetName(std::string(name));
        thread_->Start();
    }

    void Delete() override
    {
        deleted_.store(true);
        if (IsCurrent()) {
            // A thread cannot join itself: finish from a helper once the running task has returned.
            std::thread([this] { Finish(); }).detach();
            return;
        }
        Finish();
    }

    void PostTask(std::function<void()> task) override { thread_->PostTask(Wrap(std::move(task))); }
    void PostDelayedTask(std::function<void()> task, TimeDelta delay) override
    {
        thread_->PostDelayedTask(Wrap(std::move(task)), delay);
    }

    using TaskQueueBase::CurrentTaskQueueSetter;

private:
    ~ThreadTaskQueue() override = default;

    void Finish()
    {
        thread_->Stop();
        delete this;
    }

    std::function<void()> Wrap(std::function<void()> task)
    {
        return [this, task = std::move(task)] {
            if (deleted_.load())
                return;
            CurrentTaskQueueSetter current(this);
            task();
        };
    }

    std::atomic<bool> deleted_{false};
    const std::unique_ptr<Thread> thread_;
};

class DefaultTaskQueueFactory final : public TaskQueueFactory {
public:
    // Priority is not mapped to the scheduler: raising it needs rights the desktop client lacks, and
    // our queues carry timers and statistics, not real-time media.
    std::unique_ptr<TaskQueueBase, TaskQueueDeleter> CreateTaskQueue(std::string_view name,
                                                                     Priority) const override
    {
        return std::unique_ptr<TaskQueueBase, TaskQueueDeleter>(new ThreadTaskQueue(name));
    }
};

} // namespace

TaskQueueBase* TaskQueueBase::Current()
{
    return currentQueue;
}

TaskQueueBase::CurrentTaskQueueSetter::CurrentTaskQueueSetter(TaskQueueBase* queue) : previous_(currentQueue)
{
    currentQueue = queue;
}

TaskQueueBase::CurrentTaskQueueSetter::~CurrentTaskQueueSetter()
{
    currentQueue = previous_;
}

std::unique_ptr<TaskQueueFactory> CreateDefaultTaskQueueFactory()
{
    return std::make_unique<DefaultTaskQueueFactory>();
}

} // namespace Halvoren::RTC
