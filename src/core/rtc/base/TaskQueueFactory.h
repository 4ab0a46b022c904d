#pragma once

#include "rtc/base/TaskQueueBase.h"

#include <memory>
#include <string_view>

namespace Halvoren::RTC {

class TaskQueueFactory {
public:
    enum class Priority { NORMAL = 0, HIGH, LOW };

    virtual ~TaskQueueFactory() = default;
    virtual std::unique_ptr<TaskQueueBase, TaskQueueDeleter> CreateTaskQueue(std::string_view name,
                                                                             Priority priority) const = 0;
};

// Each queue is one thread of its own (the thread carries the queue's name).
std::unique_ptr<TaskQueueFactory> CreateDefaultTaskQueueFactory();

} // namespace Halvoren::RTC
