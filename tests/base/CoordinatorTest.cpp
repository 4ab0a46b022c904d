#include <gtest/gtest.h>

#include <QCoreApplication>

#include "base/Coordinator.h"

using namespace HalvorenBase;

namespace CoordinatorTest {

// The outcome of a settled future: its value, or "cancelled", or the failure's message.
QString Outcome(QFuture<QString> future)
{
    if (!future.isFinished())
        return QStringLiteral("pending");
    try {
        return future.result();
    } catch (const CoordinatorError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

TEST(CoordinatorTest, TheFirstSettlementHoldsWhateverFollows)
{
    struct Case {
        const char* name;
        std::function<void(Coordinator<QString>&)> settle;
        const char* outcome;
    };
    const Case cases[] = {
        {"resolve, then release", [](auto& c) { c.resolve("done"); }, "done"},
        {"released unsettled", [](auto&) {}, "cancelled"},
        {"reject, then resolve", [](auto& c) {
             c.reject(std::make_exception_ptr(std::runtime_error("flow failed")));
             c.resolve("late");
         }, "flow failed"},
        {"cancel, then resolve", [](auto& c) {
             c.cancel();
             c.resolve("late");
         }, "cancelled"},
    };
    for (const Case& c : cases) {
        QFuture<QString> first, second;
        {
            Coordinator<QString> coordinator;
            first = coordinator.coordinate();
            second = coordinator.coordinate();
            c.settle(coordinator);
        }
        EXPECT_EQ(Outcome(first), c.outcome) << c.name;
        EXPECT_EQ(Outcome(second), c.outcome) << c.name;
    }
}

TEST(CoordinatorTest, CancelGoesThroughAnOverriddenReject)
{
    struct Logging : Coordinator<int> {
        int rejects = 0;
        void reject(std::exception_ptr error) override
        {
            ++rejects;
            Coordinator<int>::reject(error);
        }
    };
    Logging coordinator;
    coordinator.cancel();
    EXPECT_EQ(coordinator.rejects, 1);
    EXPECT_THROW(coordinator.coordinate().result(), CoordinatorError);
}

TEST(CoordinatorTest, AContinuationSeesTheValue)
{
    Coordinator<int> coordinator;
    int seen = 0;
    auto continued = coordinator.coordinate().then(QtFuture::Launch::Sync, [&](int value) { seen = value; });
    coordinator.resolve(5);
    continued.waitForFinished();
    EXPECT_EQ(seen, 5);
}

} // namespace CoordinatorTest
