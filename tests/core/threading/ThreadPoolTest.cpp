#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "threading/ThreadPool.h"

using Halvoren::ThreadPool;

TEST(ThreadPool, WithoutWorkersTasksRunAtStopOnTheCallingThread)
{
    ThreadPool pool(0);
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::vector<std::shared_ptr<ThreadPool::Task>> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(pool.Enqueue([&, i] {
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        }));
    EXPECT_TRUE(order.empty());
    pool.Stop();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
    for (auto& task : tasks)
        task->Wait(); // already done: returns at once
}

TEST(ThreadPool, StopRunsEveryQueuedTaskBeforeReturning)
{
    std::atomic<int> ran = 0;
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<std::shared_ptr<ThreadPool::Task>> tasks;
    {
        ThreadPool pool(4);
        // The first four block the workers, so the rest stay queued until Stop.
        for (int i = 0; i < 10; ++i)
            tasks.push_back(pool.Enqueue([&, i] {
                if (i < 4)
                    open.wait();
                ++ran;
            }));
        gate.set_value();
        pool.Stop();
        EXPECT_EQ(ran, 10);
        for (auto& task : tasks)
            EXPECT_TRUE(task->done);
        // Queued after Stop: run by the destructor.
        tasks.push_back(pool.Enqueue([&] { ++ran; }));
    }
    EXPECT_EQ(ran, 11);
}

TEST(ThreadPool, ManyProducersAndWaiters)
{
    ThreadPool pool(4);
    std::atomic<long> sum = 0;
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < 500; ++i) {
                auto task = pool.Enqueue([&, i] { sum += i; });
                if (i % 7 == p)
                    task->Wait();
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    pool.Stop();
    EXPECT_EQ(sum, 4L * (499 * 500 / 2));
}

// The owner may destroy the pool as soon as the task it waits for has run, while the thread that
// queued the task is still on its way out of Enqueue.
TEST(ThreadPool, OwnerMayDestroyItOnceTheQueuedTaskRan)
{
    for (int round = 0; round < 100; ++round) {
        auto pool = std::make_unique<ThreadPool>(2);
        std::promise<void> ran;
        std::thread producer([&ran, queue = pool.get()] { queue->Enqueue([&ran] { ran.set_value(); }); });
        ran.get_future().wait();
        pool.reset();
        producer.join();
    }
}

// A fork-join caller queues the same records every round, fewer or more than the workers, to any
// worker or each to its own: each round runs every record once, on the workers, and the records
// come back reusable.
TEST(ThreadPool, BatchesOfReusedRecordsRunEachRecordOncePerRound)
{
    for (const bool onWorkers : {false, true}) {
        SCOPED_TRACE(onWorkers ? "each record on its worker" : "any worker");
        ThreadPool pool(3);
        std::vector<std::shared_ptr<ThreadPool::Task>> records;
        for (int i = 0; i < 5; ++i)
            records.push_back(std::make_shared<ThreadPool::Task>());
        std::array<std::atomic<int>, 5> runs {};
        std::set<std::thread::id> threads;
        std::mutex threadsMutex;
        std::condition_variable secondThread;
        for (const size_t count : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(0), size_t(9)}) {
            for (int round = 0; round < 50; ++round) {
                // Records this short may all run on the one worker that is awake; in one round they
                // wait (boundedly) for a second worker, which the batch must have woken.
                const bool spread = count == 5 && round == 0;
                for (size_t i = 0; i < records.size(); ++i)
                    records[i]->function = [&, i, spread] {
                        ++runs[i];
                        std::unique_lock lock(threadsMutex);
                        threads.insert(std::this_thread::get_id());
                        secondThread.notify_all();
                        if (spread)
                            secondThread.wait_for(lock, std::chrono::seconds(5), [&] { return threads.size() >= 2; });
                    };
                if (onWorkers)
                    pool.EnqueueBatchOnWorkers(records, count);
                else
                    pool.EnqueueBatch(records, count);
                for (size_t i = 0; i < std::min(count, records.size()); ++i)
                    records[i]->Wait();
            }
        }
        // Counts 1, 2, 3, 5 and 9 (capped at the five records) over 50 rounds each.
        EXPECT_EQ(runs[0], 250);
        EXPECT_EQ(runs[1], 200);
        EXPECT_EQ(runs[2], 150);
        EXPECT_EQ(runs[3], 100);
        EXPECT_EQ(runs[4], 100);
        EXPECT_FALSE(threads.count(std::this_thread::get_id()));
        EXPECT_GE(threads.size(), 2u);
    }
}

// A record meant for a worker that is busy with something else runs on another one instead of
// waiting for it.
TEST(ThreadPool, ARecordForABusyWorkerRunsOnAnother)
{
    ThreadPool pool(2);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::promise<std::thread::id> blockedThread;
    auto blocker = pool.Enqueue([&] {
        blockedThread.set_value(std::this_thread::get_id());
        open.wait();
    });
    const std::thread::id blocked = blockedThread.get_future().get();

    std::vector<std::shared_ptr<ThreadPool::Task>> records;
    std::vector<std::promise<std::thread::id>> ran(2);
    for (size_t i = 0; i < 2; ++i) {
        records.push_back(std::make_shared<ThreadPool::Task>());
        records[i]->function = [&ran, i] { ran[i].set_value(std::this_thread::get_id()); };
    }
    pool.EnqueueBatchOnWorkers(records, 2);
    for (size_t i = 0; i < 2; ++i) {
        auto future = ran[i].get_future();
        ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "record " << i;
        EXPECT_NE(future.get(), blocked) << "record " << i;
    }
    gate.set_value();
    blocker->Wait();
    for (auto& record : records)
        record->Wait();
}
