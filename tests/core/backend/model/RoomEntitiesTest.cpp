/*
 * Checks the records for dashboard rooms, rooms, connection data and the several kinds of invite,
 * all read from rooms.json. The common rule is tested first: an empty object gives no record. The
 * later tests compare the optional from each Create with a complete expected record, which shows
 * member by member what is taken over, what falls back to a default and what rejects the object.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/RoomEntities.h"

namespace Halvoren::Backend {
namespace {

QJsonObject RoomFixture(const char* name)
{
    return Fixtures::Load("rooms.json", name);
}

TEST(RoomEntitiesTest, EmptyObjectsGiveNoRecord)
{
    const QJsonObject empty;
    // The result is an optional, which converts to bool only in a condition; EXPECT_FALSE provides
    // one, so has_value is not needed.
    EXPECT_FALSE(DashboardRoomEntity::Create(empty));
    EXPECT_FALSE(RoomEntity::Create(empty));
    EXPECT_FALSE(RoomConnectionInfoEntity::Create(empty));
    EXPECT_FALSE(RoomInviteEntity::Create(empty));
    EXPECT_FALSE(SpecialInviteExpirationTimeEntity::Create(empty));
    EXPECT_FALSE(GeneratedSpecialInviteEntity::Create(empty));
    EXPECT_FALSE(ValidatedSpecialInviteEntity::Create(empty));
    EXPECT_FALSE(AcceptedSpecialInviteEntity::Create(empty));
    EXPECT_FALSE(VerifiedRoomMFAEntity::Create(empty));
}

TEST(RoomEntitiesTest, DashboardRooms)
{
    DashboardRoomEntity expected;
    expected.id = "6d1f7c2a-0b4e-4a8f-9c3d-5e2a1b0f9d87";
    expected.displayName = "Color review";
    expected.hash = "xk2-9fq-pl3";
    expected.creatorId = "u-17";
    expected.creatorDisplayName = "Noor";
    expected.createdAt = "2024-05-01T09:00:00.000Z";
    expected.updatedAt = "2024-05-02T09:00:00.000Z";
    expected.organizationId = "o-1";
    expected.revenueType = "subscription";
    // The count is held as text, not as a number.
    expected.participantCount = "7";
    expected.joinedAt = "2024-05-03T09:00:00.000Z";
    expected.isSuites = true;
    expected.isActive = true;
    expected.useNewManager = true;
    EXPECT_EQ(DashboardRoomEntity::Create(RoomFixture("dashboard_room")), expected);

    // An object with members that mean nothing here is accepted and gives a default record. Only
    // the object without any members was rejected above.
    EXPECT_EQ(DashboardRoomEntity::Create(RoomFixture("unrelated")), DashboardRoomEntity{});
    for (const char* name : {"participants_number", "participants_null"}) {
        SCOPED_TRACE(name);
        const auto room = DashboardRoomEntity::Create(RoomFixture(name));
        ASSERT_TRUE(room.has_value());
        // A count sent as a number or as null is not converted: both read as the text "0".
        EXPECT_EQ(room->participantCount, "0");
        EXPECT_EQ(room->creatorDisplayName, "");
    }
    EXPECT_EQ(RoomEntity::Create(RoomFixture("room")), (RoomEntity{"Dailies", "o-1", true}));
}

TEST(RoomEntitiesTest, ConnectionInfo)
{
    struct Case {
        const char* name;
        std::optional<RoomConnectionInfoEntity> expected;
    };
    // The first member is an optional flag, so the legacy reply, which yields none, gives nullopt
    // and not false. A URL is what makes the record: the on-prem flag alone is not enough, and
    // empty URLs count as none.
    const Case cases[] = {
        {"connection_signaling", RoomConnectionInfoEntity{true, "wss://media.example.test/janus"}},
        {"connection_legacy", RoomConnectionInfoEntity{std::nullopt, "wss://old.example.test"}},
        {"connection_only_on_prem", std::nullopt},
        {"connection_empty_urls", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoomConnectionInfoEntity::Create(RoomFixture(c.name)), c.expected);
    }
}

TEST(RoomEntitiesTest, Invites)
{
    RoomInviteEntity expected;
    // Three users are expected, two of them empty, so entries without a usable value keep their
    // place in the list. QString treats null and empty as equal, so either passes.
    expected.viewers.users = {QStringLiteral("ada@example.test"), QString(), QString()};
    expected.viewers.accountGroups = {{QStringLiteral("g-1"), QStringLiteral("Editors")}, {}};
    EXPECT_EQ(RoomInviteEntity::Create(RoomFixture("invites")), expected);
    // Lists of the wrong shape are dropped without rejecting the invite, which then equals a
    // default one.
    EXPECT_EQ(RoomInviteEntity::Create(RoomFixture("invites_bad_lists")), RoomInviteEntity{});

    using Role = RoomInviteEntity::InviteRole;
    EXPECT_EQ(RoomInviteEntity::RoleToPayloadKey(Role::Contributor), QStringLiteral("room_basic_access"));
    EXPECT_EQ(RoomInviteEntity::RoleToPayloadKey(Role::Viewer), QStringLiteral("room_viewer"));
    // 2 matches neither role, and the key has to be "unknown" rather than that of a real role.
    EXPECT_EQ(RoomInviteEntity::RoleToPayloadKey(static_cast<Role>(2)), QStringLiteral("unknown"));
}

TEST(RoomEntitiesTest, SpecialInvites)
{
    EXPECT_EQ(SpecialInviteExpirationTimeEntity::Create(RoomFixture("expiration")), SpecialInviteExpirationTimeEntity{86400});
    // A string, a fraction and a number that is too large all read as 0, and the record is still
    // given.
    for (const char* name : {"expiration_string", "expiration_fraction", "expiration_huge"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SpecialInviteExpirationTimeEntity::Create(RoomFixture(name)), SpecialInviteExpirationTimeEntity{0});
    }
    EXPECT_EQ(GeneratedSpecialInviteEntity::Create(RoomFixture("generated")), GeneratedSpecialInviteEntity{"INV-7Q2"});
    // An empty code is accepted as sent, while a number or null in its place rejects the record.
    EXPECT_EQ(GeneratedSpecialInviteEntity::Create(RoomFixture("generated_empty")), GeneratedSpecialInviteEntity{""});
    EXPECT_FALSE(GeneratedSpecialInviteEntity::Create(RoomFixture("generated_number")));
    EXPECT_FALSE(GeneratedSpecialInviteEntity::Create(RoomFixture("generated_null")));

    EXPECT_EQ(ValidatedSpecialInviteEntity::Create(RoomFixture("validated")), (ValidatedSpecialInviteEntity{false, "r-1", true}));
    // The values are matched by position, and several neighbours share a type, so swapped members
    // would still compile and show only as a failed comparison.
    EXPECT_EQ(AcceptedSpecialInviteEntity::Create(RoomFixture("accepted")),
              (AcceptedSpecialInviteEntity{"a-1", "u-1", true, true, "r-1", "xk2-9fq-pl3", false, "tok",
                                           "ada@example.test", "2024-06-12T00:00:00Z", "2024-06-11T00:00:00Z"}));
    EXPECT_EQ(VerifiedRoomMFAEntity::Create(RoomFixture("verified")), (VerifiedRoomMFAEntity{true, "r-1"}));
    // Here wrong types do not reject: the flag reads as false and the room id as "".
    EXPECT_EQ(VerifiedRoomMFAEntity::Create(RoomFixture("verified_wrong_types")), (VerifiedRoomMFAEntity{false, ""}));
}

} // namespace
} // namespace Halvoren::Backend
