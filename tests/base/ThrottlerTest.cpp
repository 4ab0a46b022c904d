#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/CancellableWorkItem.h"
#include "base/Throttler.h"
#include "support/WaitFor.h"
#include "tests/base/ManualExecutor.h"

using namespace HalvorenBase;
using namespace std::chrono_literals;
using HalvorenBase::Test::ManualExecutor;

namespace ThrottlerTest {

struct ThrottlerFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> queue = std::make_shared<ManualExecutor>();
    Throttler::Clock clock = [q = queue.get()] { return q->now(); };
    std::vector<std::string> runs;
    auto record(std::string name)
    {
        return [this, name] { runs.push_back(name); };
    }
};

TEST_F(ThrottlerFixture, TheFirstRequestRunsWithoutDelay)
{
    Throttler throttler(DispatchTimeInterval::seconds(1), queue, clock);
    throttler.throttle(record("first"));
    EXPECT_TRUE(runs.empty());
    queue->advance(0ns);
    EXPECT_EQ(runs, std::vector<std::string>{"first"});
}

TEST_F(ThrottlerFixture, OfABurstRightAfterARunOnlyTheLastRunsAMinimumDelayAfterItsArrival)
{
    Throttler throttler(DispatchTimeInterval::seconds(1), queue, clock);
    throttler.throttle(record("run"));
    queue->advance(0ns);
    throttler.throttle(record("first of burst"));
    queue->advance(10ms);
    throttler.throttle(record("second of burst"));
    queue->advance(999ms);
    EXPECT_EQ(runs, std::vector<std::string>{"run"});
    queue->advance(1ms);
    EXPECT_EQ(runs, (std::vector<std::string>{"run", "second of burst"}));
}

TEST_F(ThrottlerFixture, ElapsedTimeDecidesBetweenAtOnceAndDelayed)
{
    struct Case {
        const char* name;
        DispatchTimeInterval minimumDelay;
        std::chrono::nanoseconds sinceRun;
        bool atOnce;
    };
    const Case cases[] = {
        {"longer ago than the delay", DispatchTimeInterval::milliseconds(100), 101ms, true},
        {"exactly the delay ago is too early", DispatchTimeInterval::milliseconds(100), 100ms, false},
        {"microseconds", DispatchTimeInterval::microseconds(500), 501us, true},
        {"nanoseconds, too early", DispatchTimeInterval::nanoseconds(800), 700ns, false},
        {"never counts as no delay", DispatchTimeInterval::never(), 1ns, true},
    };
    for (const Case& c : cases) {
        runs.clear();
        Throttler throttler(c.minimumDelay, queue, clock);
        throttler.throttle(record("run"));
        queue->advance(0ns);
        queue->advance(c.sinceRun);
        throttler.throttle(record("next"));
        queue->advance(0ns);
        EXPECT_EQ(runs.size() == 2, c.atOnce) << c.name;
    }
}

TEST_F(ThrottlerFixture, ARequestTooEarlyUnderANeverDelayNeverRuns)
{
    Throttler throttler(DispatchTimeInterval::never(), queue, clock);
    throttler.throttle(record("run"));
    queue->advance(0ns);
    throttler.throttle(record("never"));
    queue->advance(1000h);
    EXPECT_EQ(runs, std::vector<std::string>{"run"});
}

TEST_F(ThrottlerFixture, CancelRightAfterThrottlePreventsTheRun)
{
    Throttler throttler(DispatchTimeInterval::seconds(1), queue, clock);
    throttler.throttle(record("cancelled"));
    throttler.cancel();
    queue->advance(2s);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ThrottlerFixture, ScheduledWorkOutlivesItsThrottler)
{
    {
        Throttler throttler(DispatchTimeInterval::seconds(1), queue, clock);
        throttler.throttle(record("run"));
        queue->advance(0ns);
        throttler.throttle(record("after the throttler"));
    }
    queue->advance(1s);
    EXPECT_EQ(runs, (std::vector<std::string>{"run", "after the throttler"}));
}

// The run stamps its start on the queue's thread while the caller reads it on its own: with the
// stamp one atomic on one clock, the sanitizer sees no race and the delays stay right.
TEST(ThrottlerThreadTest, RunsOnAWorkerWhileTheCallerKeepsThrottling)
{
    auto worker = std::make_shared<SerialExecutor>("throttle-test");
    Throttler throttler(DispatchTimeInterval::milliseconds(1), worker);
    std::atomic<int> runs{0};
    for (int i = 0; i < 300; ++i) {
        throttler.throttle([&] { ++runs; });
        if (i % 10 == 0)
            std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return runs.load() >= 1; }));
    // The last request always runs.
    std::atomic<bool> last{false};
    throttler.throttle([&] { last = true; });
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return last.load(); }));
}

// The caller throttles again while a run is under way on the worker, without anything ordering the
// two threads (the flags are relaxed): the run's stamp and the caller's read of it meet only through
// the stamp itself, which must be atomic for the sanitizer to see no race.
TEST(ThrottlerThreadTest, ACallerThrottlingDuringARunReadsItsStampSafely)
{
    auto worker = std::make_shared<SerialExecutor>("throttle-overlap");
    Throttler throttler(DispatchTimeInterval::seconds(10), worker);
    std::atomic<bool> running{false}, release{false};
    throttler.throttle([&] {
        running.store(true, std::memory_order_relaxed);
        while (!release.load(std::memory_order_relaxed))
            std::this_thread::yield();
    });
    while (!running.load(std::memory_order_relaxed))
        std::this_thread::yield();
    // Stamped at the run's start: this request comes too early and waits out the minimum delay.
    bool ranAtOnce = false;
    throttler.throttle([&] { ranAtOnce = true; });
    throttler.cancel();
    release.store(true, std::memory_order_relaxed);
    worker.reset();
    EXPECT_FALSE(ranAtOnce);
}

TEST(CancellableWorkItemTest, CancelledBeforeSubmissionTheBlockDoesNothing)
{
    int runs = 0;
    CancellableWorkItem item([&](const CancellableWorkItem::Probe&) { ++runs; });
    item.cancel();
    ManualExecutor queue;
    queue.post(item.dispatchWorkItem());
    queue.advance(0ns);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(item.isCancelled());
}

TEST(CancellableWorkItemTest, TheProbeSeesACancelWhileRunningAndFalseOnceTheItemIsGone)
{
    auto worker = std::make_shared<SerialExecutor>("work-item-test");
    std::atomic<bool> started{false}, release{false}, sawCancel{false}, afterGone{true};
    auto item = std::make_unique<CancellableWorkItem>([&](const CancellableWorkItem::Probe& isCancelled) {
        started = true;
        while (!isCancelled()) {
        }
        sawCancel = true;
        while (!release.load()) {
        }
        afterGone = isCancelled();
    });
    worker->post(item->dispatchWorkItem());
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return started.load(); }));
    item->cancel();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return sawCancel.load(); }));
    item.reset();
    release = true;
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return !afterGone.load(); }));
}

TEST(CancellableWorkItemTest, DestroyingTheItemCancelsItsBlock)
{
    int runs = 0;
    DispatchBlock block;
    {
        CancellableWorkItem item([&](const CancellableWorkItem::Probe&) { ++runs; });
        block = item.dispatchWorkItem();
    }
    block();
    EXPECT_EQ(runs, 0);
}

} // namespace ThrottlerTest
