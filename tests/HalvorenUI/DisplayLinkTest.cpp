// The display link's pacing to a frame rate on a display's refresh, and its ticks merged into one
// call on the executor while an earlier one is pending; nothing runs once the link is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <thread>

#include "HalvorenUI/Animation/DisplayLink.h"
#include "base/Executor.h"
#include "support/WaitFor.h"

namespace {

using HalvorenUI::DisplayLink;

// Keeps what is posted until the test runs it.
class HeldExecutor : public HalvorenBase::Executor {
public:
    void post(Task task) override
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    void postAfter(std::chrono::nanoseconds, Task task) override { post(std::move(task)); }
    size_t size()
    {
        std::lock_guard lock(mutex);
        return tasks.size();
    }
    void runAll()
    {
        std::deque<Task> now;
        {
            std::lock_guard lock(mutex);
            now.swap(tasks);
        }
        for (Task& task : now)
            task();
    }
    std::mutex mutex;
    std::deque<Task> tasks;
};

TEST(DisplayLinkTest, TicksAtTheFirstRefreshThenWheneverTheIntervalHasPassed)
{
    const struct {
        unsigned fps;
        const char* ticks; // one character a refresh of a 60 Hz display
    } cases[] = {
        {60, "xxxxxxxxxxxx"},
        {30, "x.x.x.x.x.x."},
        {25, "x..x..x..x.."},
        {0, "x..........."},
        {120, "xxxxxxxxxxxx"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.fps);
        DisplayLink link(std::make_shared<HeldExecutor>(), each.fps, [] {}, 60);
        std::string ticks;
        for (size_t i = 0; i < std::strlen(each.ticks); ++i)
            ticks += link.refresh(1.0 / 60) ? 'x' : '.';
        EXPECT_EQ(ticks, each.ticks);
    }
}

TEST(DisplayLinkTest, PendingTicksAreOneCallAndNoneAfterTheLinkIsGone)
{
    auto executor = std::make_shared<HeldExecutor>();
    int renders = 0;
    {
        DisplayLink link(executor, 120, [&] { ++renders; }, 240);
        link.start();
        // Many refreshes while nothing runs on the executor: one call waits there.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(executor->size(), 1u);
        executor->runAll();
        EXPECT_EQ(renders, 1);
        ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return executor->size() == 1; }));
        link.stop();
        EXPECT_FALSE(link.isRunning());
        // Stopped for good.
        link.start();
        EXPECT_FALSE(link.isRunning());
    }
    // Posted before the link went: it does nothing now.
    executor->runAll();
    EXPECT_EQ(renders, 1);
}

TEST(DisplayLinkTest, ARenderSlowerThanTheIntervalRunsBackToBackNeverPilingUp)
{
    std::atomic<int> renders{0}, running{0}, overlapped{0};
    auto executor = std::make_shared<HalvorenBase::SerialExecutor>();
    {
        DisplayLink link(executor, 60, [&] {
            if (running.fetch_add(1) > 0)
                ++overlapped;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            ++renders;
            running.fetch_sub(1);
        }, 60);
        link.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        link.stop();
    }
    // About ten 40 ms renders fit in 0.4 s, against 24 ticks: merged, one after another.
    EXPECT_GE(renders.load(), 4);
    EXPECT_LE(renders.load(), 12);
    EXPECT_EQ(overlapped.load(), 0);
}

} // namespace
