// The rtc thread as the connections use it: tasks posted from GStreamer's threads and answers awaited
// from others. Under ThreadSanitizer (label tsan) these show the hand-overs are ordered.
#include "rtc/base/Thread.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace Halvoren::RTC;

namespace {

constexpr int kPosters = 4;

// The owner may let the thread go as soon as the last task it waits for has run, while the threads
// that posted those tasks are still on their way out of PostTask.
TEST(RtcThread, OwnerMayDestroyItOnceThePostedTasksRan)
{
    for (int round = 0; round < 100; ++round) {
        auto thread = Thread::Create();
        ASSERT_TRUE(thread->Start());
        std::atomic<int> ran{0};
        std::promise<void> allRan;
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back([&] {
                thread->PostTask([&] {
                    if (++ran == kPosters)
                        allRan.set_value();
                });
            });
        allRan.get_future().wait();
        thread.reset();
        for (std::thread& poster : posters)
            poster.join();
        EXPECT_EQ(ran.load(), kPosters) << round;
    }
}

// What a task holds is released without the thread's lock: a held connection may post to the thread
// (or take locks a poster holds) as it goes. Had the lock still been held, the post below would wait
// on it for good.
struct PostsWhenReleased {
    Thread* thread;
    std::shared_ptr<std::promise<void>> released;
    ~PostsWhenReleased()
    {
        thread->PostTask([] {});
        released->set_value();
    }
};

TEST(RtcThread, WhatATaskHoldsIsReleasedOutsideTheLock)
{
    auto thread = Thread::Create();
    ASSERT_TRUE(thread->Start());
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "a delayed task dropped by Stop" : "a task that ran");
        auto released = std::make_shared<std::promise<void>>();
        auto done = released->get_future();
        auto holder = std::make_shared<PostsWhenReleased>(thread.get(), released);
        if (delayed) {
            thread->PostDelayedTask([holder = std::move(holder)] {}, TimeDelta::Seconds(3600));
            std::thread stopper([&] { thread->Stop(); });
            const bool inTime = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            if (!inTime)
                stopper.detach(); // held on its own lock: nothing can end it
            else
                stopper.join();
            ASSERT_TRUE(inTime);
        } else {
            thread->PostTask([holder = std::move(holder)] {});
            ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        }
    }
}

TEST(RtcThread, BlockingCallsFromManyThreadsRunOnItAndReturnTheirResults)
{
    auto thread = Thread::Create();
    ASSERT_TRUE(thread->Start());
    std::vector<std::future<std::vector<int>>> callers;
    for (int c = 0; c < kPosters; ++c)
        callers.push_back(std::async(std::launch::async, [&thread, c] {
            std::vector<int> results;
            for (int n = 0; n < 50; ++n)
                results.push_back(thread->BlockingCall([&thread, c, n] { return thread->IsCurrent() ? c * 1000 + n : -1; }));
            return results;
        }));
    for (int c = 0; c < kPosters; ++c) {
        const std::vector<int> results = callers[c].get();
        ASSERT_EQ(results.size(), 50u);
        for (int n = 0; n < 50; ++n)
            EXPECT_EQ(results[n], c * 1000 + n);
    }
    EXPECT_FALSE(thread->IsCurrent());
    thread->Stop();
    // Stopped: the call runs inline on the caller.
    EXPECT_EQ(thread->BlockingCall([] { return 7; }), 7);
}

// Callers keep calling while the owner stops the thread: each call runs, on the thread while it
// runs and on the caller after, and no caller is left waiting for a task that will never run.
TEST(RtcThread, StoppingWhileOthersCallLeavesNoCallerWaiting)
{
    for (int round = 0; round < 200; ++round) {
        auto thread = Thread::Create();
        ASSERT_TRUE(thread->Start());
        std::atomic<bool> stopped{false};
        std::atomic<int> calls{0};
        std::vector<std::thread> callers;
        for (int c = 0; c < kPosters; ++c)
            callers.emplace_back([&] {
                // A few calls after the stop as well, so some race it.
                for (int after = 0; after < 20;) {
                    thread->BlockingCall([&] { ++calls; });
                    if (stopped)
                        ++after;
                }
            });
        while (calls < kPosters)
            std::this_thread::yield();
        thread->Stop();
        stopped = true;
        for (std::thread& caller : callers)
            caller.join();
        EXPECT_FALSE(thread->IsCurrent()) << round;
    }
}

// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK). In the sanitizer build the child must
// leave the parent's view of its threads and locks as it was: a thread started afterwards runs, and
// what the starter wrote before handing over through the thread's lock is seen as ordered.
TEST(RtcThread, AChildProcessStartedMeanwhileChangesNothingForTheThreads)
{
    auto first = Thread::Create();
    ASSERT_TRUE(first->Start());
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        child.start("/bin/true", {});
        ASSERT_TRUE(child.waitForFinished()) << round;
        EXPECT_EQ(child.exitCode(), 0);
        auto second = Thread::Create();
        ASSERT_TRUE(second->Start());
        // Not atomic: only the threads' locks order these accesses.
        int plain = 0;
        for (Thread* thread : {first.get(), second.get()})
            thread->BlockingCall([&] { ++plain; });
        EXPECT_EQ(plain, 2) << round;
    }
}

} // namespace
