#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "base/Channel.h"
#include "base/Executor.h"
#include "support/WaitFor.h"

using namespace HalvorenBase;
using Halvoren::Test::WaitFor;

namespace ChannelTest {

void RunPosted()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(ChannelTest, SendNeverCallsAnObserverInline)
{
    Channel<int> channel;
    std::vector<int> received;
    auto token = channel.subscribe(Executor::main(), [&](int value) { received.push_back(value); });
    channel.send(1);
    channel.send(2);
    EXPECT_TRUE(received.empty());
    RunPosted();
    EXPECT_EQ(received, (std::vector<int>{1, 2}));
}

TEST(ChannelTest, SendWithoutObserversDoesNothing)
{
    Channel<int> channel;
    channel.send(1);
    EXPECT_EQ(channel.observerCount(), 0u);
}

TEST(ChannelTest, AValueQueuedBeforeCancelIsNotDelivered)
{
    struct Case {
        const char* how;
        bool release;
    };
    for (const Case& c : {Case{"cancel", false}, Case{"release", true}}) {
        Channel<int> channel;
        int calls = 0;
        auto token = channel.subscribe(Executor::main(), [&](int) { ++calls; });
        channel.send(1);
        if (c.release)
            token.reset();
        else
            token->cancel();
        RunPosted();
        EXPECT_EQ(calls, 0) << c.how;
        EXPECT_EQ(channel.observerCount(), 0u) << c.how;
    }
}

TEST(ChannelTest, TheInitialValueArrivesFirstAndEvenAfterTheTokenIsReleased)
{
    Channel<int> channel;
    std::vector<int> received;
    auto token = channel.subscribe(Executor::main(), 0, [&](int value) { received.push_back(value); });
    channel.send(1);
    RunPosted();
    EXPECT_EQ(received, (std::vector<int>{0, 1}));

    token.reset();
    received.clear();
    channel.subscribe(Executor::main(), 5, [&](int value) { received.push_back(value); });
    channel.send(6);
    RunPosted();
    EXPECT_EQ(received, (std::vector<int>{5}));
}

TEST(ChannelTest, ACancelledTokenOfADestroyedChannelOnlyMarksItself)
{
    std::shared_ptr<Token> token;
    {
        Channel<int> channel;
        token = channel.subscribe(Executor::main(), [](int) {});
        channel.send(1);
    }
    token->cancel();
    EXPECT_TRUE(token->isCancelled());
    RunPosted();
}

TEST(ChannelTest, ValuesFromOneThreadReachEachObserverInOrder)
{
    Channel<int> channel;
    auto serial = std::make_shared<SerialExecutor>("channel-test");
    std::mutex mutex;
    std::vector<int> onSerial, onMain;
    auto a = channel.subscribe(serial, [&](int value) {
        std::lock_guard lock(mutex);
        onSerial.push_back(value);
    });
    auto b = channel.subscribe(Executor::main(), [&](int value) { onMain.push_back(value); });
    constexpr int kCount = 500;
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i)
            channel.send(i);
    });
    sender.join();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return int(onSerial.size()) == kCount && int(onMain.size()) == kCount;
    }));
    std::vector<int> expected(kCount);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(onSerial, expected);
    EXPECT_EQ(onMain, expected);
}

TEST(ChannelTest, SubscribingSendingAndCancellingFromManyThreadsIsSafe)
{
    auto channel = std::make_shared<Channel<int>>();
    auto serial = std::make_shared<SerialExecutor>("channel-race");
    std::atomic<int> delivered{0};
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (int i = 0; !stop.load(); ++i)
            channel->send(i);
    });
    std::vector<std::thread> subscribers;
    for (int t = 0; t < 3; ++t)
        subscribers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto token = channel->subscribe(serial, [&](int) {
                    ++delivered;
                    // Subscribing from inside a delivery meets no held lock.
                    channel->subscribe(serial, [](int) {});
                });
                if (i % 2)
                    token->cancel();
            }
        });
    for (auto& thread : subscribers)
        thread.join();
    stop = true;
    sender.join();
    // The deliveries still queued reach into the channel: they run before it goes (a delivery running
    // may hold the executor, so releasing it does not wait for them).
    std::atomic<bool> drained{false};
    serial->post([&] { drained = true; });
    while (!drained.load())
        std::this_thread::yield();
    serial.reset();
    EXPECT_EQ(channel->observerCount(), 0u);
}

TEST(ExecutorTest, ASerialExecutorRunsDueTasksInOrderAndDelayedOnesAfterTheirDelay)
{
    auto executor = std::make_shared<SerialExecutor>("executor-test");
    std::mutex mutex;
    std::vector<std::string> runs;
    auto record = [&](std::string name) {
        return [&, name] {
            std::lock_guard lock(mutex);
            runs.push_back(name);
        };
    };
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration lateAfter{};
    executor->postAfter(std::chrono::milliseconds(50), [&] {
        lateAfter = std::chrono::steady_clock::now() - start;
        record("late")();
    });
    executor->post(record("a"));
    executor->post(record("b"));
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return runs.size() == 3;
    }));
    EXPECT_EQ(runs, (std::vector<std::string>{"a", "b", "late"}));
    EXPECT_GE(lateAfter, std::chrono::milliseconds(50));
}

// The last reference can go with a task's captures, on the worker itself.
TEST(ExecutorTest, ASerialExecutorReleasedByItsOwnTaskEndsCleanly)
{
    auto executor = std::make_shared<SerialExecutor>("self-release");
    std::weak_ptr<SerialExecutor> weak = executor;
    std::atomic<bool> release{false}, ran{false};
    executor->post([keep = executor, &release, &ran] {
        while (!release.load()) {
        }
        ran = true;
    });
    executor.reset();
    release = true;
    ASSERT_TRUE(WaitFor([&] { return ran.load() && weak.expired(); }));
}

} // namespace ChannelTest
