/*
 * Checks how a room access reply is sorted into the anonymous, minimal or full kind, and that only
 * the parts belonging to that kind are filled. Read loads a case of room_access.json and passes it
 * to RoomAccessEntity::Create; the tests then compare the whole entity, or the full room and user
 * on their own. Feature lists, feature keys and the separate minimal access record are covered at
 * the end.
 */
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "backend/model/RoomAccessEntity.h"

namespace Halvoren::Backend {
namespace {

using Kind = RoomAccessEntity::AccessKind;
using F = RoomAccessEntity::BackendFeature;
using P = BackendPermission;

std::optional<RoomAccessEntity> Read(const char* name)
{
    return RoomAccessEntity::Create(Fixtures::Load("room_access.json", name));
}

TEST(RoomAccessEntityTest, RejectsReplies)
{
    // These replies differ in what is wrong with them, a user that is null, a string or an array,
    // or an unusable room, but none may lead to a partly filled entity.
    for (const char* name : {"empty", "user_null", "user_string", "user_array", "no_room", "room_array_full",
                             "room_null_anonymous"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Read(name).has_value());
    }
    EXPECT_FALSE(RoomAccessEntity::FeaturesResponse::Create({}).has_value());
    EXPECT_FALSE(RoomMinimalAccessEntity::Create({}).has_value());
}

TEST(RoomAccessEntityTest, AnonymousAndMinimalKinds)
{
    const auto anonymous = Read("anonymous");
    ASSERT_TRUE(anonymous.has_value());
    // Parts that are not set here stay empty, so the comparison also proves that an anonymous
    // reply yields no minimal user and no full room or user.
    RoomAccessEntity expected;
    expected.accessKind = Kind::Anonymous;
    expected.minimalRoom = RoomAccessEntity::MinimalRoom{"r", "h", std::nullopt, true, {}};
    EXPECT_EQ(*anonymous, expected);

    const auto minimal = Read("minimal");
    ASSERT_TRUE(minimal.has_value());
    // The same object is carried over from the anonymous case, so each part that differs has to be
    // replaced: the kind, the room, and the user, which was unset until now.
    expected.accessKind = Kind::Minimal;
    expected.minimalRoom = RoomAccessEntity::MinimalRoom{
        "6d1f7c2a-0b4e-4a8f-9c3d-5e2a1b0f9d87", "xk2-9fq-pl3", "Color review", false, {true, true, false, false}};
    expected.minimalUser = RoomAccessEntity::MinimalUser{true, true, false, false, true};
    EXPECT_EQ(*minimal, expected);
}

TEST(RoomAccessEntityTest, FullKind)
{
    const auto access = Read("full");
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->accessKind, Kind::Full);
    EXPECT_FALSE(access->minimalRoom.has_value());
    EXPECT_FALSE(access->minimalUser.has_value());
    // The full parts are optionals that are dereferenced below, so the test has to stop here if
    // one is absent.
    ASSERT_TRUE(access->fullRoom.has_value());
    ASSERT_TRUE(access->fullUser.has_value());

    RoomAccessEntity::FullRoom room;
    room.id = "B";
    room.roomHash = "hb";
    room.displayName = "Dailies";
    room.isPublic = true;
    room.roomState.isViewOnlyMode = true;
    room.creatorId = "c1";
    room.createdAt = "2024-05-01T09:00:00.000Z";
    room.updatedAt = "2024-05-02T09:00:00.000Z";
    room.organizationId = "o1";
    room.serverAffinity = "eu-1";
    room.isActive = true;
    room.creator = {"c1", "Ada"};
    // The second participant is a default record: the list is expected to keep two places even
    // though that entry carries no values.
    room.participants = std::vector<RoomAccessEntity::RoomParticipant>{
        {"p1", "u1", "B", "2024-05-02T10:00:00Z", "2024-05-02T11:00:00Z"}, {}};
    room.roomFeatures = {F::AllowWatermark, F::AllowRoomDrawTool};
    EXPECT_EQ(*access->fullRoom, room);

    // The rights of room "B" itself and those granted for all rooms; not those of "A" or "C".
    RoomAccessEntity::FullUser user;
    // Members of the user that are not named here are expected to have their default values.
    user.canJoinRoom = true;
    user.hasAccess = true;
    user.permissions = {P::Kick, P::DoNotDisturb, P::Join};
    EXPECT_EQ(*access->fullUser, user);
}

TEST(RoomAccessEntityTest, FullKindDefaults)
{
    const auto noRights = Read("full_permissions_null");
    ASSERT_TRUE(noRights.has_value());
    EXPECT_EQ(noRights->accessKind, Kind::Full);
    // Having no permissions does not take away canPublish, which is a member of its own.
    EXPECT_TRUE(noRights->fullUser->canPublish);
    EXPECT_TRUE(noRights->fullUser->permissions.empty());
    // An absent list of participants stays nullopt, while the reply below gives a list that is
    // present but empty; callers can tell the two apart.
    EXPECT_FALSE(noRights->fullRoom->participants.has_value());

    const auto bare = Read("full_without_display_name");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->fullRoom->roomHash, "");
    // In a full room the missing name becomes a present, empty string. The anonymous room above
    // has nullopt in the place of its name instead.
    EXPECT_EQ(bare->fullRoom->displayName, std::optional<std::string>(""));
    ASSERT_TRUE(bare->fullRoom->participants.has_value());
    EXPECT_TRUE(bare->fullRoom->participants->empty());
}

TEST(RoomAccessEntityTest, FeaturesAndMinimalAccess)
{
    const auto other = RoomAccessEntity::FeaturesResponse::Create(Fixtures::Load("room_access.json", "features_other"));
    ASSERT_TRUE(other.has_value());
    // A reply whose features yield nothing is still a valid reply with an empty set; only the
    // empty object gave no value.
    EXPECT_TRUE(other->features.empty());
    const auto features = RoomAccessEntity::FeaturesResponse::Create(Fixtures::Load("room_access.json", "features"));
    ASSERT_TRUE(features.has_value());
    EXPECT_EQ(features->features, (std::set<F>{F::AllowPublicRooms, F::AllowRecordingDownload}));

    EXPECT_EQ(FeatureToPayloadKey(F::AllowRequiredRoomMFA), QStringLiteral("ALLOW_REQUIRED_ROOM_MFA"));
    EXPECT_EQ(FeatureToPayloadKey(F::AllowAppShareFlowProductionTracking),
              QStringLiteral("ALLOW_APP_SHARE_FLOW_PRODUCTION_TRACKING"));
    EXPECT_EQ(FeatureToPayloadKey(F::AllowRoomDrawTool), QStringLiteral("ALLOW_ROOM_DRAW_TOOL"));
    // 0 and 28 are cast from outside the features that have a key and must give "unknown".
    EXPECT_EQ(FeatureToPayloadKey(static_cast<F>(0)), QStringLiteral("unknown"));
    EXPECT_EQ(FeatureToPayloadKey(static_cast<F>(28)), QStringLiteral("unknown"));

    EXPECT_FALSE(RoomMinimalAccessEntity::Create(Fixtures::Load("room_access.json", "minimal_access_id_only")));
    const auto room = RoomMinimalAccessEntity::Create(Fixtures::Load("room_access.json", "minimal_access_hash_null"));
    ASSERT_TRUE(room.has_value());
    // A null hash is tolerated and reads as "", but a reply with nothing except the id is rejected
    // above.
    EXPECT_EQ(*room, (RoomMinimalAccessEntity{"r", "Dailies", "", true, true}));
}

} // namespace
} // namespace Halvoren::Backend
