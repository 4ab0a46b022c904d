#pragma once

#include "rtc/base/Units.h"

#include <functional>

namespace Halvoren::RTC {

// A sequence that runs posted tasks one after another, delayed ones when due. Post* and Delete from any
// thread. Delete from another thread returns once no task runs and none will start; from one of the
// queue's own tasks, nothing queued runs after that task.
class TaskQueueBase {
public:
    virtual void Delete() = 0;
    virtual void PostTask(std::function<void()> task) = 0;
    virtual void PostDelayedTask(std::function<void()> task, TimeDelta delay) = 0;
    // Our queues keep one timer precision; the name stays for callers that ask for the finer one.
    void PostDelayedHighPrecisionTask(std::function<void()> task, TimeDelta delay)
    {
        PostDelayedTask(std::move(task), delay);
    }

    // The queue running the calling task, null outside any queue.
    static TaskQueueBase* Current();
    bool IsCurrent() const { return Current() == this; }

protected:
    // Marks the queue as current on this thread for the setter's lifetime.
    class CurrentTaskQueueSetter {
    public:
        explicit CurrentTaskQueueSetter(TaskQueueBase* queue);
        ~CurrentTaskQueueSetter();
        CurrentTaskQueueSetter(const CurrentTaskQueueSetter&) = delete;
        CurrentTaskQueueSetter& operator=(const CurrentTaskQueueSetter&) = delete;

    private:
        TaskQueueBase* const previous_;
    };

    virtual ~TaskQueueBase() = default;
};

struct TaskQueueDeleter {
    void operator()(TaskQueueBase* queue) const { queue->Delete(); }
};

} // namespace Halvoren::RTC
