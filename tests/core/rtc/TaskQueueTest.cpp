/*
 * Checks a task queue from three sides: the order in which immediate and delayed tasks run,
 * deletion from another thread, and deletion from inside one of the queue's own tasks. The test
 * thread posts lambdas and learns what happened through promises, atomics and a vector guarded by
 * a mutex. The deletion tests also wait a little after the queue is gone, so a task that wrongly
 * survived would have time to show itself.
 */
#include "rtc/base/TaskQueueFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

using namespace Halvoren::RTC;

namespace {

std::unique_ptr<TaskQueueBase, TaskQueueDeleter> MakeQueue(const char* name)
{
    // A function-local static, so the first call builds the factory and later calls share it.
    static const auto factory = CreateDefaultTaskQueueFactory();
    return factory->CreateTaskQueue(name, TaskQueueFactory::Priority::NORMAL);
}

TEST(TaskQueue, RunsTasksInOrderDelayedOnesByDueTimeAndKnowsItself)
{
    auto queue = MakeQueue("ordered");
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> done;
    auto record = [&](int n) {
        std::lock_guard lock(mutex);
        order.push_back(n);
    };
    // Posted first but due last, so the posting order 5, 4, 1, 2, 3 has to come out as 1 to 5.
    queue->PostDelayedTask([&] { record(5); done.set_value(); }, TimeDelta::Millis(60));
    queue->PostDelayedTask([&] { record(4); }, TimeDelta::Millis(20));
    for (int n = 1; n <= 3; ++n)
        queue->PostTask([&, n] { record(n); });
    std::promise<std::pair<bool, TaskQueueBase*>> inside;
    queue->PostTask([&] { inside.set_value({queue->IsCurrent(), TaskQueueBase::Current()}); });

    const auto [isCurrent, current] = inside.get_future().get();
    EXPECT_TRUE(isCurrent);
    EXPECT_EQ(current, queue.get());
    EXPECT_FALSE(queue->IsCurrent());
    EXPECT_EQ(TaskQueueBase::Current(), nullptr);
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

// Deleting waits for the running task, and nothing queued runs afterwards: owners delete their queue
// before the members its tasks use.
TEST(TaskQueue, DeleteWaitsForTheRunningTaskAndDropsTheRest)
{
    auto queue = MakeQueue("deleted");
    std::promise<void> started;
    std::atomic<bool> release{false}, finished{false};
    std::atomic<int> laterRuns{0};
    queue->PostTask([&] {
        started.set_value();
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Keeps the task busy after the release, so a reset() that did not wait would find
        // finished still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished = true;
    });
    queue->PostTask([&] { ++laterRuns; });
    queue->PostDelayedTask([&] { ++laterRuns; }, TimeDelta::Millis(1));
    started.get_future().wait();
    release = true;
    queue.reset();
    EXPECT_TRUE(finished);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(laterRuns, 0);
}

TEST(TaskQueue, ATaskMayDeleteItsOwnQueue)
{
    auto queue = MakeQueue("self");
    std::promise<void> returned;
    std::atomic<int> laterRuns{0};
    // Gives up ownership, since the task deletes the queue and the smart pointer must not do so
    // again.
    TaskQueueBase* raw = queue.release();
    raw->PostTask([&] {
        raw->PostTask([&] { ++laterRuns; });
        raw->Delete();
        // Reached only if Delete() returns to the running task instead of waiting for it to end.
        returned.set_value();
    });
    ASSERT_EQ(returned.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(laterRuns, 0);
}

} // namespace
