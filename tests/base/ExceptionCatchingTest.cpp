#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

#include "base/ExceptionCatching.h"
#include "support/WaitFor.h"

using namespace HalvorenBase;

namespace ExceptionCatchingTest {

struct NotAStandardException {};

TEST(ExceptionCatchingTest, FailuresAreReportedLaterOnTheMainThreadInCallOrder)
{
    struct Case {
        const char* name;
        std::function<void()> handler;
        bool result;
        const char* domain;
    };
    const Case cases[] = {
        {"returns", [] {}, true, nullptr},
        {"standard exception", [] { throw std::runtime_error("device vanished"); }, false, "device vanished"},
        {"UTF-8 message", [] { throw std::logic_error("caméra"); }, false, "caméra"},
        {"anything else", [] { throw NotAStandardException(); }, false, "Unknown error"},
        {"an int", [] { throw 42; }, false, "Unknown error"},
    };
    std::vector<Error> errors;
    std::vector<std::thread::id> threads;
    for (const Case& c : cases) {
        const bool result = Exception::tryCall(c.handler, [&](const Error& error) {
            errors.push_back(error);
            threads.push_back(std::this_thread::get_id());
        });
        EXPECT_EQ(result, c.result) << c.name;
    }
    // Never inside the call, also on the main thread.
    EXPECT_TRUE(errors.empty());
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return errors.size() == 4; }));
    int i = 0;
    for (const Case& c : cases) {
        if (!c.domain)
            continue;
        EXPECT_EQ(errors[i].domain, QString::fromUtf8(c.domain)) << c.name;
        EXPECT_EQ(errors[i].code, -1) << c.name;
        EXPECT_EQ(threads[i], std::this_thread::get_id()) << c.name;
        ++i;
    }
}

TEST(ExceptionCatchingTest, FailuresOfCallsFromAnotherThreadArriveInTheirOrder)
{
    std::vector<QString> domains;
    std::thread caller([&] {
        for (int i = 0; i < 50; ++i)
            Exception::tryCall([i] { throw std::runtime_error(std::to_string(i)); },
                               [&](const Error& error) { domains.push_back(error.domain); });
    });
    caller.join();
    ASSERT_TRUE(Halvoren::Test::WaitFor([&] { return domains.size() == 50; }));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(domains[i], QString::number(i));
}

TEST(ExceptionCatchingTest, WithoutACatchHandlerAFailureIsOnlyTheResult)
{
    EXPECT_FALSE(Exception::tryCall([] { throw std::runtime_error("swallowed"); }));
    QCoreApplication::sendPostedEvents();
}

} // namespace ExceptionCatchingTest
