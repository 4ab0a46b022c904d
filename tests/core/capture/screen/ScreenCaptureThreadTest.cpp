/*
 * Checks the clock behind screen capture: how a frame rate becomes a tick interval, and how timers
 * share one thread that starts with the first timer and ends with the last. Counting timers record
 * how often and on which thread they ticked, and the tests compare this with the shared instance's
 * running state and start count. That instance outlives a single test, so start counts are
 * compared with a value read at the test's beginning, and each test removes the timers it added.
 */
#include "capture/screen/ScreenCaptureThread.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace {

struct IntervalCase {
    double frameRate;
    int64_t intervalUs;
};

// Intervals are cut to whole microseconds: 1000000 / 29.97 is 33366.7 and gives 33366. A rate of
// 0.5 would need two seconds and is held to one; zero, negative and NaN rates get the same second.
const IntervalCase kIntervals[] = {
    {30, 33333},   {60, 16666},  {29.97, 33366}, {1, 1000000}, {0.5, 1000000},
    {0, 1000000}, {-5, 1000000}, {std::numeric_limits<double>::quiet_NaN(), 1000000},
};

TEST(ScreenCaptureThread, FrameIntervalNeverLongerThanASecond)
{
    for (const auto& c : kIntervals) {
        SCOPED_TRACE(c.frameRate);
        EXPECT_EQ(ScreenCaptureTimer::IntervalForFrameRate(c.frameRate), c.intervalUs);
    }
}

// Counts its ticks and the threads they ran on.
struct CountingTimer {
    // The tick captures this, so the object has to stay where it is while its timer can fire.
    explicit CountingTimer(double frameRate)
        : timer(std::make_shared<ScreenCaptureTimer>(ScreenCaptureTimer::IntervalForFrameRate(frameRate), [this] {
              std::lock_guard lock(mutex);
              ++ticks;
              threads.insert(std::this_thread::get_id());
              // removed is set only after RemoveTimer has returned, so a tick counted here would
              // mean that removal came back while the timer could still fire.
              if (removed)
                  ++ticksAfterRemoval;
          }))
    {
    }
    int Ticks()
    {
        std::lock_guard lock(mutex);
        return ticks;
    }

    std::mutex mutex;
    int ticks = 0;
    int ticksAfterRemoval = 0;
    std::atomic<bool> removed{false};
    std::set<std::thread::id> threads;
    // Declared last, so the mutex and counters exist before the timer does and are destroyed after
    // this reference to it is dropped.
    std::shared_ptr<ScreenCaptureTimer> timer;
};

TEST(ScreenCaptureThread, TwoSharesOneThreadThatEndsWithTheLast)
{
    auto& thread = ScreenCaptureThread::SharedInstance();
    // A timer left behind by another test would keep the thread alive and spoil the start counts
    // below.
    ASSERT_FALSE(thread.IsRunning());
    const int starts = thread.StartCount();

    CountingTimer first(200);
    CountingTimer second(200);
    ScreenCaptureThread::AddTimer(first.timer);
    ScreenCaptureThread::AddTimer(second.timer);
    EXPECT_TRUE(thread.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return first.Ticks() >= 3 && second.Ticks() >= 3; }));

    ScreenCaptureThread::RemoveTimer(first.timer);
    first.removed = true;
    EXPECT_TRUE(thread.IsRunning());
    // A fresh baseline: three more ticks from here show that the second timer goes on after the
    // first has left.
    const int secondTicks = second.Ticks();
    ASSERT_TRUE(WaitFor([&] { return second.Ticks() >= secondTicks + 3; }));

    ScreenCaptureThread::RemoveTimer(second.timer);
    second.removed = true;
    // Checked without waiting: the thread must have ended by the time the last removal returns.
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.StartCount(), starts + 1);

    // Read without the mutexes, since both timers are off the thread by now. One id in the union
    // means both ran on the same thread.
    std::set<std::thread::id> all = first.threads;
    all.insert(second.threads.begin(), second.threads.end());
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(all.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(first.ticksAfterRemoval, 0);
    EXPECT_EQ(second.ticksAfterRemoval, 0);

    // A later share gets a fresh thread.
    CountingTimer third(200);
    ScreenCaptureThread::AddTimer(third.timer);
    ASSERT_TRUE(WaitFor([&] { return third.Ticks() >= 1; }));
    ScreenCaptureThread::RemoveTimer(third.timer);
    EXPECT_EQ(thread.StartCount(), starts + 2);
}

// Removing null leaves the thread alone. Removing a timer that was not added still costs one
// start, seen in the count, but the thread has ended again on return and the timer has not ticked.
TEST(ScreenCaptureThread, RemovalWithoutARunningThread)
{
    auto& thread = ScreenCaptureThread::SharedInstance();
    const int starts = thread.StartCount();
    ScreenCaptureThread::RemoveTimer(nullptr);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.StartCount(), starts);

    CountingTimer never(30);
    ScreenCaptureThread::RemoveTimer(never.timer);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.StartCount(), starts + 1);
    EXPECT_EQ(never.Ticks(), 0);
}

// Fire is synchronous: the count is 1 as soon as it returns, and the timer was not added to the
// shared thread.
TEST(ScreenCaptureThread, FireRunsTheTickOnTheCaller)
{
    CountingTimer timer(30);
    timer.timer->Fire();
    EXPECT_EQ(timer.Ticks(), 1);
    EXPECT_EQ(timer.threads.count(std::this_thread::get_id()), 1u);
}

} // namespace
