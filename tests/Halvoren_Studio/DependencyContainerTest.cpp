// The shell's service locator: one value per type, replaced by a later registration, removed once
// when a scoped registration's token is cancelled or released.
#include <gtest/gtest.h>

#include "DependencyContainer.h"

namespace {

struct Clock {
    int id;
};
struct Other {
    int id;
};

TEST(DependencyContainerTest, ResolvesTheLatestValueOfATypeUntilItsScopeEnds)
{
    DependencyContainer::registerValue(Clock{1});
    EXPECT_EQ(DependencyContainer::resolve<Clock>().id, 1);
    DependencyContainer::registerValue(Clock{2});
    EXPECT_EQ(DependencyContainer::resolve<Clock>().id, 2);
    // A member resolves at construction; assigning it leaves the container alone.
    Dependency<Clock> member;
    member.wrappedValue.id = 9;
    EXPECT_EQ(DependencyContainer::resolve<Clock>().id, 2);

    auto scope = DependencyContainer::registerInScope(Other{3});
    EXPECT_EQ(DependencyContainer::resolve<Other>().id, 3);
    scope->cancel();
    EXPECT_FALSE(DependencyContainer::isRegistered<Other>());
    // A later registration survives the earlier scope's release, which did its one removal already.
    DependencyContainer::registerValue(Other{4});
    scope.reset();
    EXPECT_EQ(DependencyContainer::resolve<Other>().id, 4);
    {
        auto released = DependencyContainer::registerInScope(Other{5});
    }
    EXPECT_FALSE(DependencyContainer::isRegistered<Other>());
    // Containers of their own are apart from the shared one.
    DependencyContainer own;
    own.add(Clock{7});
    EXPECT_EQ(own.get<Clock>().id, 7);
    EXPECT_EQ(DependencyContainer::resolve<Clock>().id, 2);
}

TEST(DependencyContainerDeathTest, ResolvingWhatWasNeverRegisteredEndsTheProcess)
{
    struct Missing {};
    EXPECT_DEATH(DependencyContainer::resolve<Missing>(), "not registered");
}

} // namespace
