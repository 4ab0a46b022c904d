/*
 * Checks how the permission reply is turned into rights per room and rights for all rooms, and how
 * questions about one room are answered from both. The cases of permissions.json are first
 * compared as whole entities, then two of them are queried through HasPermissionForRoom and
 * PermissionsForRoom. The last test covers the text key of single rights.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/PermissionsEntity.h"

namespace Halvoren::Backend {
namespace {

using P = BackendPermission;

TEST(PermissionsEntityTest, ReadsTheWireForm)
{
    struct Case {
        const char* name;
        PermissionsEntity expected;
    };
    // The expected values are given by position: the rights for all rooms, a flag, then the rights
    // by room id. The flag is true in both star cases, even in admin_portal_star, where the set
    // stays empty.
    const Case cases[] = {
        {"empty", {}},
        {"two_rooms", {{}, false, {{"r1", {P::ChatList}}, {"r2", {P::ChatList, P::Kick}}}}},
        // "*" grants that one right everywhere; the rights after it are still read.
        {"star_then_later_rights", {{P::ChatList}, true, {{"r2", {P::Kick}}}}},
        {"admin_portal_star", {{}, true, {}}},
        {"repeated_and_mixed_ids", {{}, false, {{"a", {P::Join}}, {"b", {P::Join}}}}},
        {"rooms_not_star", {}},
        {"rights_not_objects", {}},
        {"extra_members", {{}, false, {{"3f0c9a6e-18d2-4f7e-9a41-2b7c5d0e1f22", {P::SessionWatch}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entity = PermissionsEntity::Create(Fixtures::Load("permissions.json", c.name));
        // Even the empty object and the malformed lists give an entity, one without rights, rather
        // than no value.
        ASSERT_TRUE(entity.has_value());
        EXPECT_EQ(*entity, c.expected);
    }
}

TEST(PermissionsEntityTest, AnswersPerRoomAndRight)
{
    const auto rooms = PermissionsEntity::Create(Fixtures::Load("permissions.json", "two_rooms"));
    EXPECT_TRUE(rooms->HasPermissionForRoom("r2", P::Kick));
    EXPECT_FALSE(rooms->HasPermissionForRoom("r1", P::Kick));
    EXPECT_FALSE(rooms->HasPermissionForRoom("r3", P::ChatList));

    // A right for all rooms holds in rooms the map does not know, and grants nothing else.
    const auto star = PermissionsEntity::Create(Fixtures::Load("permissions.json", "star_then_later_rights"));
    EXPECT_TRUE(star->HasPermissionForRoom("anywhere", P::ChatList));
    EXPECT_TRUE(star->HasPermissionForRoom("r2", P::Kick));
    EXPECT_FALSE(star->HasPermissionForRoom("anywhere", P::Kick));
    EXPECT_FALSE(star->HasPermissionForRoom("anywhere", P::RoomDelete));
    EXPECT_FALSE(star->HasPermissionForRoom("anywhere", P::AdminPortalView));
    // The answer is the union of both sources: ChatList comes from the rights for all rooms, Kick
    // from the entry of r2. For r9, which has no entry, only the first part is left.
    EXPECT_EQ(star->PermissionsForRoom("r2"), (std::set<P>{P::ChatList, P::Kick}));
    EXPECT_EQ(star->PermissionsForRoom("r9"), (std::set<P>{P::ChatList}));
}

TEST(PermissionsEntityTest, PayloadKeys)
{
    EXPECT_EQ(PermissionToPayloadKey(P::ChatList), QStringLiteral("room:chat:list"));
    EXPECT_EQ(PermissionToPayloadKey(P::MuteAll), QStringLiteral("room:mute_all"));
    EXPECT_EQ(PermissionToPayloadKey(P::DrawingClearAll), QStringLiteral("room:drawing:clear_all"));
    EXPECT_EQ(PermissionToPayloadKey(P::AdminPortalView), QStringLiteral("adminportal:view"));
    // 0 and 25 stand for no right with a key, so the function must answer "unknown" for values
    // cast from outside the enum.
    EXPECT_EQ(PermissionToPayloadKey(static_cast<P>(0)), QStringLiteral("unknown"));
    EXPECT_EQ(PermissionToPayloadKey(static_cast<P>(25)), QStringLiteral("unknown"));
}

} // namespace
} // namespace Halvoren::Backend
