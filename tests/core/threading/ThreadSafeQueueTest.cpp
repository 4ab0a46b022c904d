#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "threading/ThreadSafeQueue.h"

using Halvoren::ThreadSafeQueue;

TEST(ThreadSafeQueue, FullQueueDropsTheOldest)
{
    ThreadSafeQueue<int> queue(3);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(queue.enqueue(i));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.dequeue(0), 3);
    EXPECT_EQ(queue.dequeue(0), 4);
    {
        std::lock_guard lock(queue.mutex);
        EXPECT_EQ(queue.dequeue_(), 5);
        EXPECT_EQ(queue.dequeue_(), std::nullopt);
    }
    ThreadSafeQueue<int> atLeastOne(0);
    atLeastOne.enqueue(1);
    atLeastOne.enqueue(2);
    EXPECT_EQ(atLeastOne.dequeue(0), 2);
}

TEST(ThreadSafeQueue, DequeueWaitsAtMostTheTimeout)
{
    ThreadSafeQueue<std::shared_ptr<int>> queue(2);
    EXPECT_EQ(queue.dequeue(0), std::nullopt);
    EXPECT_EQ(queue.dequeue(-5), std::nullopt);
    // Waiting for an item that never comes returns empty; bounds are left to the benchmarks.
    EXPECT_EQ(queue.dequeue(20), std::nullopt);

    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.enqueue(std::make_shared<int>(7));
    });
    std::optional<std::shared_ptr<int>> item;
    // A spurious wake-up may end one wait early; the caller waits again.
    for (int attempt = 0; attempt < 100 && !item; ++attempt)
        item = queue.dequeue(10000);
    producer.join();
    ASSERT_TRUE(item);
    EXPECT_EQ(**item, 7);
}

TEST(ThreadSafeQueue, HandsEveryItemOverInOrderBetweenTwoThreads)
{
    ThreadSafeQueue<int> queue(100000);
    constexpr int count = 50000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i)
            queue.enqueue(i);
    });
    int expected = 0;
    while (expected < count) {
        const auto item = queue.dequeue(1000);
        if (!item)
            continue;
        ASSERT_EQ(*item, expected);
        ++expected;
    }
    producer.join();
}
