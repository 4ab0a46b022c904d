/*
 * Checks a bounded first-in, first-out queue that makes room by discarding its oldest items. The
 * capacity and drop-handler cases run on one thread with a zero timeout, so their results do not
 * depend on timing, while the waiting and ordering cases add a producer thread.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "threading/ThreadSafeQueue.h"

using Halvoren::ThreadSafeQueue;

TEST(ThreadSafeQueue, FullQueueDropsTheOldest)
{
    ThreadSafeQueue<int> queue(3);
    // Five items into three slots push out 1 and 2, so 3 is the next to leave. An enqueue that
    // discards still reports success.
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(queue.enqueue(i));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue.dequeue(0), 3);
    EXPECT_EQ(queue.dequeue(0), 4);
    {
        // dequeue_ is called with the queue's mutex already held by the caller, and it returns at
        // once, empty when nothing is queued.
        std::lock_guard lock(queue.mutex);
        EXPECT_EQ(queue.dequeue_(), 5);
        EXPECT_EQ(queue.dequeue_(), std::nullopt);
    }
    // A capacity of 0 acts as 1: the second item displaces the first.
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
        // The delay makes it likely that the consumer is already waiting when the item arrives.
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
    // Capacity exceeds the number of items sent, so a slow consumer causes no drops; a drop would
    // leave a gap in the sequence.
    ThreadSafeQueue<int> queue(100000);
    constexpr int count = 50000;
    std::thread producer([&] {
        for (int i = 0; i < count; ++i)
            queue.enqueue(i);
    });
    int expected = 0;
    while (expected < count) {
        // An empty result only means that nothing arrived in time, so the loop asks again without
        // advancing expected.
        const auto item = queue.dequeue(1000);
        if (!item)
            continue;
        ASSERT_EQ(*item, expected);
        ++expected;
    }
    producer.join();
}

// Items that own memory or a driver's frame must reach their owner when the queue makes room.
TEST(ThreadSafeQueue, HandsEveryDiscardedItemToTheDropHandler)
{
    struct Case {
        size_t capacity;
        int enqueued;
        bool clearAfter;
        std::vector<int> dropped;
        std::vector<int> left;
    };
    // In the last row the third enqueue drops 1, then clear hands over 2 and 3 in queue order,
    // leaving nothing.
    const std::vector<Case> cases = {
        {3, 3, false, {}, {1, 2, 3}},
        {3, 5, false, {1, 2}, {3, 4, 5}},
        {1, 4, false, {1, 2, 3}, {4}},
        {2, 3, true, {1, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        // Declared before the queue so that it outlives the handler that refers to it.
        std::vector<int> dropped;
        ThreadSafeQueue<int> queue(c.capacity, [&](int& item) { dropped.push_back(item); });
        for (int i = 1; i <= c.enqueued; ++i)
            queue.enqueue(i);
        if (c.clearAfter)
            queue.clear();
        std::vector<int> left;
        while (const auto item = queue.dequeue(0))
            left.push_back(*item);
        EXPECT_EQ(dropped, c.dropped) << "capacity " << c.capacity << ", " << c.enqueued << " items";
        EXPECT_EQ(left, c.left) << "capacity " << c.capacity << ", " << c.enqueued << " items";
    }
}
