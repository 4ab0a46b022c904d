#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "base/Synchronized.h"
#include "base/Token.h"

using namespace HalvorenBase;

namespace TokenTest {

TEST(TokenTest, CancelRunsTheActionOnceUnderContention)
{
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> runs{0};
        auto token = std::make_shared<ActionToken>([&] { ++runs; });
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back([&] {
                while (!go.load()) {
                }
                token->cancel();
                EXPECT_TRUE(token->isCancelled());
            });
        go = true;
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(runs.load(), 1);
    }
}

TEST(TokenTest, AnActionThatCancelsItsOwnTokenReturnsAtOnce)
{
    int runs = 0;
    std::shared_ptr<ActionToken> token;
    token = std::make_shared<ActionToken>([&] {
        ++runs;
        token->cancel();
    });
    token->cancel();
    EXPECT_EQ(runs, 1);
}

TEST(TokenTest, ReleaseCancelsOnlyTheTokensThatCancelOnRelease)
{
    struct Case {
        const char* kind;
        int runsAfterRelease;
    };
    for (const Case& c : {Case{"action", 0}, Case{"deinit", 1}, Case{"notification", 1}}) {
        int runs = 0;
        {
            std::shared_ptr<Token> token;
            const std::string kind = c.kind;
            if (kind == "action")
                token = std::make_shared<ActionToken>([&] { ++runs; });
            else if (kind == "deinit")
                token = std::make_shared<DeinitToken>([&] { ++runs; });
            else
                token = std::make_shared<NotificationToken>([&] { ++runs; });
        }
        EXPECT_EQ(runs, c.runsAfterRelease) << c.kind;
    }
}

TEST(TokenTest, DeinitTokenCancelsTheTokenItWrapsOnce)
{
    int runs = 0;
    auto inner = std::make_shared<ActionToken>([&] { ++runs; });
    {
        DeinitToken outer(inner);
        outer.cancel();
        outer.cancel();
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(inner->isCancelled());
}

TEST(TokenTest, CompositeCancelsItselfThenItsChildrenInOrderAndAgainOnASecondCancel)
{
    std::vector<std::string> calls;
    CompositeToken composite([&] { calls.push_back("own"); });
    // Counting children: each records every cancel() call, not only the first.
    struct Counting : Token {
        std::vector<std::string>& calls;
        std::string name;
        bool cancelled = false;
        Counting(std::vector<std::string>& c, std::string n) : calls(c), name(std::move(n)) {}
        bool isCancelled() const override { return cancelled; }
        void cancel() override { calls.push_back(name), cancelled = true; }
    };
    composite.add(std::make_shared<Counting>(calls, "a"));
    composite += std::make_shared<Counting>(calls, "b");
    composite.cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"own", "a", "b"}));
    composite.cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"own", "a", "b", "a", "b"}));
}

TEST(TokenTest, AddingToACancelledCompositeCancelsAtOnceAndStoresNothing)
{
    CompositeToken composite;
    composite.cancel();
    int runs = 0;
    auto late = std::make_shared<ActionToken>([&] { ++runs; });
    composite.add(late);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(composite.tokens().empty());
}

TEST(TokenTest, ReleasingACompositeCancelsNothingButLetsGoOfItsChildren)
{
    int own = 0, action = 0, deinit = 0;
    auto keptAction = std::make_shared<ActionToken>([&] { ++action; });
    {
        CompositeToken composite([&] { ++own; });
        composite += keptAction;
        composite += std::make_shared<DeinitToken>([&] { ++deinit; });
    }
    EXPECT_EQ(own, 0);
    EXPECT_EQ(action, 0);
    EXPECT_FALSE(keptAction->isCancelled());
    // It held the last reference to a token that cancels on release.
    EXPECT_EQ(deinit, 1);
}

TEST(TokenTest, CompositeAddAndCancelRaceCancelsEveryChildOnce)
{
    for (int round = 0; round < 50; ++round) {
        auto composite = std::make_shared<CompositeToken>();
        std::atomic<int> runs{0};
        std::thread adder([&] {
            for (int i = 0; i < 20; ++i)
                composite->add(std::make_shared<ActionToken>([&] { ++runs; }));
        });
        std::thread canceller([&] { composite->cancel(); });
        adder.join();
        canceller.join();
        composite->cancel();
        EXPECT_EQ(runs.load(), 20);
    }
}

TEST(TokenTest, NotificationTokenEndsASignalObservation)
{
    QTimer sender;
    int calls = 0;
    auto token = observe(&sender, &QTimer::objectNameChanged, nullptr, [&](const QString&) { ++calls; });
    sender.setObjectName("one");
    token->cancel();
    sender.setObjectName("two");
    EXPECT_EQ(calls, 1);

    auto released = observe(&sender, &QTimer::objectNameChanged, nullptr, [&](const QString&) { ++calls; });
    released.reset();
    sender.setObjectName("three");
    EXPECT_EQ(calls, 1);
}

TEST(TokenTest, SynchronizedReleasesTheLockWhenTheBodyThrows)
{
    std::recursive_mutex lock;
    EXPECT_THROW(synchronized(lock, []() -> int { throw std::runtime_error("body"); }), std::runtime_error);
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
    EXPECT_EQ(synchronized(lock, [] { return 7; }), 7);
}

TEST(TokenTest, WeakifyDoesNothingOnceTheObjectIsGoneAndAsksTheFactoryEachCall)
{
    int factoryCalls = 0, sum = 0;
    auto object = std::make_shared<int>(10);
    auto handler = weakify(object, [&](const std::shared_ptr<int>& o) {
        ++factoryCalls;
        return [&, o](int a, int b) { sum += *o + a + b; };
    });
    handler(1, 2);
    handler(3, 4);
    EXPECT_EQ(factoryCalls, 2);
    EXPECT_EQ(sum, 30);
    object.reset();
    handler(5, 6);
    EXPECT_EQ(factoryCalls, 2);
    EXPECT_EQ(sum, 30);
}

} // namespace TokenTest
