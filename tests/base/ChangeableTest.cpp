/*
 * Exercises Changeable, which stages writes by member accessor until a commit, a read of that
 * member or a reset settles them. A commit yields a Change carrying the new value and the
 * accessors written, which contains, containsAny and matching then query. The accessors below are
 * shared by the tests and serve as keys as well as a way to reach the member.
 */
#include <gtest/gtest.h>

#include "base/Changeable.h"

using namespace HalvorenBase;

namespace ChangeableTest {

struct Inner {
    int level = 0;
};
struct State {
    QString title;
    int count = 0;
    bool busy = false;
    Inner inner;
};
struct Other {
    QString title;
};

const KeyPath<State, QString> kTitle(&State::title);
const KeyPath<State, int> kCount(&State::count);
const KeyPath<State, bool> kBusy(&State::busy);
// Chained through inner, so a nested member can be staged and reported by itself, apart from the
// whole of inner.
const KeyPath<State, int> kLevel = KeyPath<State, Inner>(&State::inner).appending(&Inner::level);

TEST(ChangeableTest, AccessorsOfOneMemberAreEqualAndOfOthersNot)
{
    EXPECT_EQ(kTitle, (KeyPath<State, QString>(&State::title)));
    EXPECT_FALSE(AnyKeyPath(kTitle) == AnyKeyPath(kCount));
    EXPECT_EQ(kLevel, (KeyPath<State, Inner>(&State::inner).appending(&Inner::level)));
    // A nested member is not equal to the struct holding it, though level sits at the very start
    // of inner.
    EXPECT_FALSE(AnyKeyPath(kLevel) == AnyKeyPath(KeyPath<State, Inner>(&State::inner)));
    // Both titles are QStrings and the first member of their struct; the root type alone tells
    // them apart.
    EXPECT_FALSE(AnyKeyPath(kTitle) == AnyKeyPath(KeyPath<Other, QString>(&Other::title)));
}

TEST(ChangeableTest, CommitAppliesTheStagedWritesAndListsEachWrittenMemberOnce)
{
    Changeable<State> state(State{});
    state.set(kTitle, "first");
    state.set(kCount, 1);
    state.set(kCount, 2);
    state.set(kLevel, 7);
    // Still 0, as set leaves the value alone until the commit. The second write to count replaces
    // the first, so the commit gives 2 and lists count once.
    EXPECT_EQ(state.value().count, 0);
    const Change<State> change = state.commit();
    EXPECT_EQ(change.state(), StateChange::custom);
    EXPECT_EQ(change.changedKeyPaths(), (std::set<AnyKeyPath>{kTitle, kCount, kLevel}));
    EXPECT_EQ(change.value().title, "first");
    EXPECT_EQ(change.value().count, 2);
    EXPECT_EQ(change.value().inner.level, 7);
    EXPECT_EQ(state.value().count, 2);
    EXPECT_TRUE(state.pendingKeyPaths().empty());
}

TEST(ChangeableTest, ReadingAStagedMemberAppliesOnlyThatWrite)
{
    Changeable<State> state(State{});
    state.set(kTitle, QStringLiteral("staged"));
    state.set(kCount, 5);
    // The read applies the staged 5 to the value itself, while title stays staged and therefore
    // empty there.
    EXPECT_EQ(state.get(kCount), 5);
    EXPECT_EQ(state.value().count, 5);
    EXPECT_EQ(state.value().title, "");
    // Works on the value already read back: 5 becomes 6.
    state.modify(kCount, [](int& count) { count += 1; });
    EXPECT_EQ(state.get(kCount), 6);
}

TEST(ChangeableTest, ResetDropsWritesNotYetAppliedButKeepsOnesReadBack)
{
    Changeable<State> state(State{});
    state.set(kTitle, QStringLiteral("dropped"));
    state.set(kCount, 3);
    // Called for its effect: it moves the 3 into the value, out of reach of reset. The later
    // commit has nothing staged, so it lists no member although count is 3.
    state.get(kCount);
    state.reset();
    const Change<State> change = state.commit();
    EXPECT_TRUE(change.changedKeyPaths().empty());
    EXPECT_EQ(change.value().title, "");
    EXPECT_EQ(change.value().count, 3);
}

// Staged writes are told apart by the accessor itself: with every hash value equal, two members
// still keep their own entries and no write is lost.
TEST(ChangeableTest, MembersWhoseAccessorHashesCollideKeepTheirOwnWrites)
{
    // One hash for every accessor forces the collisions, leaving equality alone to separate the
    // entries.
    struct Colliding {
        std::size_t operator()(const AnyKeyPath&) const { return 42; }
    };
    Changeable<State, Colliding> state(State{});
    state.set(kTitle, QStringLiteral("kept"));
    state.set(kCount, 9);
    state.set(kBusy, true);
    EXPECT_EQ(state.pendingWriteCount(), 3u);
    const Change<State> change = state.commit();
    EXPECT_EQ(change.value().title, "kept");
    EXPECT_EQ(change.value().count, 9);
    EXPECT_TRUE(change.value().busy);
}

TEST(ChangeableTest, ChangeContainsTable)
{
    const State value{QStringLiteral("t"), 4, true, {}};
    // Without a list of accessors the change counts as touching every member.
    const Change<State> all(value);
    const Change<State> custom(value, std::vector<AnyKeyPath>{kTitle, kCount});
    struct Case {
        const char* name;
        const Change<State>& change;
        std::set<AnyKeyPath> paths;
        bool every;
        bool any;
    };
    // The empty set separates the two kinds: contains holds for both, as nothing is missing, but
    // containsAny holds only for the change of everything.
    const Case cases[] = {
        {"all, empty", all, {}, true, true},
        {"all, untouched member", all, {kBusy}, true, true},
        {"custom, empty", custom, {}, true, false},
        {"custom, both changed", custom, {kTitle, kCount}, true, true},
        {"custom, one changed one not", custom, {kTitle, kBusy}, false, true},
        {"custom, none changed", custom, {kBusy, kLevel}, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change.contains(c.paths), c.every) << c.name;
        EXPECT_EQ(c.change.containsAny(c.paths), c.any) << c.name;
    }
    // Asked for a single accessor, contains returns the member's value rather than a yes or no.
    // Hence busy gives nullopt in the custom change, even though it is true in the value.
    EXPECT_EQ(all.contains(kBusy), std::optional<bool>(true));
    EXPECT_EQ(custom.contains(kCount), std::optional<int>(4));
    EXPECT_EQ(custom.contains(kBusy), std::nullopt);
}

TEST(ChangeableTest, MatchingNeedsTheAccessorAndARootOfItsType)
{
    const std::vector<AnyKeyPath> paths{kTitle, kCount};
    const State state{QStringLiteral("root"), 1, false, {}};
    EXPECT_EQ(matching(paths, kTitle, std::any(state)), std::optional<QString>("root"));
    EXPECT_EQ(matching(paths, kBusy, std::any(state)), std::nullopt);
    // The title accessor is in the list, but the root holds an Other, so the type check decides
    // and gives nullopt instead of a failed cast.
    EXPECT_EQ(matching(paths, kTitle, std::any(Other{QStringLiteral("other")})), std::nullopt);
    EXPECT_EQ(matching(AnyKeyPath(kCount), kCount, std::any(state)), std::optional<int>(1));
    EXPECT_EQ(matching(AnyKeyPath(kTitle), kCount, std::any(state)), std::nullopt);
}

} // namespace ChangeableTest
