// ThreadSafeQueue hand-off from one producing to one consuming thread, and the cost of a thread
// pool round trip.
#include <atomic>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "threading/ThreadPool.h"
#include "threading/ThreadSafeQueue.h"

namespace {

// Items per second handed from a producer thread to this thread, capacity as the argument.
void BM_QueueHandOff(benchmark::State& state)
{
    Halvoren::ThreadSafeQueue<std::shared_ptr<int>> queue(static_cast<size_t>(state.range(0)));
    std::atomic<bool> running = true;
    std::thread producer([&] {
        auto item = std::make_shared<int>(1);
        while (running.load(std::memory_order_relaxed))
            queue.enqueue(item);
    });
    int64_t received = 0;
    for (auto _ : state) {
        auto item = queue.dequeue(100);
        benchmark::DoNotOptimize(item);
        received += item.has_value();
    }
    running = false;
    producer.join();
    state.SetItemsProcessed(received);
}
BENCHMARK(BM_QueueHandOff)->Arg(3)->Arg(100)->UseRealTime();

// One item at a time: the consumer waits for each, so this measures the wake-up latency.
void BM_QueuePingPong(benchmark::State& state)
{
    Halvoren::ThreadSafeQueue<int> there(1);
    Halvoren::ThreadSafeQueue<int> back(1);
    std::atomic<bool> running = true;
    std::thread echo([&] {
        while (running) {
            if (auto item = there.dequeue(10))
                back.enqueue(*item);
        }
    });
    for (auto _ : state) {
        there.enqueue(1);
        std::optional<int> reply;
        while (!reply)
            reply = back.dequeue(100);
    }
    running = false;
    echo.join();
}
BENCHMARK(BM_QueuePingPong)->UseRealTime();

void BM_ThreadPoolRoundTrip(benchmark::State& state)
{
    Halvoren::ThreadPool pool(static_cast<unsigned>(state.range(0)));
    for (auto _ : state)
        pool.Enqueue([] {})->Wait();
}
BENCHMARK(BM_ThreadPoolRoundTrip)->Arg(1)->Arg(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
