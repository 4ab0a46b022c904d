// ThreadSafeQueue hand-off from one producing to one consuming thread, and the cost of a thread
// pool round trip.
#include <atomic>
#include <memory>
#include <thread>

#include <benchmark/benchmark.h>

#include "threading/ThreadPool.h"
#include "threading/ThreadSafeQueue.h"

namespace {

// Items per second streamed from a producer thread to this thread, with room for all of them so
// none is dropped: the cost of the queue's locking and wake-ups under contention.
void BM_QueueHandOff(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.max_iterations);
    Halvoren::ThreadSafeQueue<std::shared_ptr<int>> queue(count);
    std::thread producer([&] {
        auto item = std::make_shared<int>(1);
        for (size_t i = 0; i < count; ++i)
            queue.enqueue(item);
    });
    for (auto _ : state) {
        std::optional<std::shared_ptr<int>> item;
        while (!item)
            item = queue.dequeue(100);
        benchmark::DoNotOptimize(item);
    }
    producer.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueHandOff)->UseRealTime();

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
