// The room's features and the user's rights as the room model and QML read them: every getter against
// the records that make it true, the empty object, equality field by field, and the order of the room
// model's signals when the object is replaced.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QMetaProperty>
#include <QSignalSpy>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/RoomAccess.h"

using namespace Halvoren;
using Entity = Backend::RoomAccessEntity;
using Feature = Entity::BackendFeature;
using Right = Backend::BackendPermission;

namespace RoomAccessTesting {

// The inputs the getters depend on, in one flat record. The tables use designated initializers,
// which must follow the order of declaration, so moving a field here breaks them. canPublish
// starts as true, so a row has to withdraw it to describe a mere viewer.
struct Records {
    std::set<Feature> features{};
    std::set<Right> rights{};
    bool viewOnlyRoom = false;
    bool canPublish = true;
    bool isPublic = false;
    bool isSuites = false;
    bool canJoin = false;
};

// Spreads the record over the two halves of the answer: features, visibility and room state go to
// the room, rights and the join and publish flags to the user. Everything else keeps the default
// of its type.
RoomAccess Make(const Records& r)
{
    Entity::FullRoom room;
    room.roomFeatures = r.features;
    room.roomState.isViewOnlyMode = r.viewOnlyRoom;
    room.roomState.isSuites = r.isSuites;
    room.isPublic = r.isPublic;
    Entity::FullUser user;
    user.permissions = r.rights;
    user.canPublish = r.canPublish;
    user.canJoinRoom = r.canJoin;
    // Built directly in the return statement, because a QObject can be neither copied nor moved
    // and a named local could not be returned.
    return RoomAccess(room, user);
}

// Every property by name, read through the meta-object as QML reads it; the two getters without a
// property are added by hand.
std::map<std::string, bool> Read(const RoomAccess& access)
{
    std::map<std::string, bool> values;
    const QMetaObject* meta = access.metaObject();
    // Starting at propertyOffset leaves out what is inherited, such as QObject's objectName, which
    // is no right or feature.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        values[meta->property(i).name()] = meta->property(i).read(&access).toBool();
    // These two are entered under their method names with a capital letter, and the expected sets
    // in the table have to spell them the same way.
    values["IsRoomRecordingV2Enabled"] = access.IsRoomRecordingV2Enabled();
    values["UserCanAccessRecordings"] = access.UserCanAccessRecordings();
    return values;
}

// The number 39 covers the properties RoomAccess declares itself. A new property changes it, and
// is then read by the table below without further work, since Read finds it by itself.
TEST(RoomAccessTest, ThirtyNineConstantPropertiesAndAnEmptyObjectGrantsNothing)
{
    const RoomAccess empty;
    const QMetaObject* meta = empty.metaObject();
    EXPECT_EQ(meta->propertyCount() - meta->propertyOffset(), 39);
    // Constant properties have no change signal: the object never changes, and the room model
    // replaces it as a whole and signals that instead.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        EXPECT_TRUE(meta->property(i).isConstant()) << meta->property(i).name();
    // Covers 41 values, the 39 properties and the two getters added by hand.
    for (const auto& [name, value] : Read(empty))
        EXPECT_FALSE(value) << name;
    // An object built from two default records has to equal the one built from nothing, so both
    // constructors must leave the same state.
    EXPECT_TRUE(empty == RoomAccess(Entity::FullRoom{}, Entity::FullUser{}));
}

// Each case: the records, and exactly the getters that are true for them (every other one is false).
TEST(RoomAccessTest, GetterTable)
{
    struct Case {
        const char* name;
        Records records;
        std::set<std::string> trueOnes;
    };
    // Rows come in pairs where a right depends on a feature: with and without it. DoNotDisturb
    // alone makes userIsDndAdmin true, while userCanEnableDnD also needs the room feature.
    // UserCanAccessRecordings follows from SessionList alone, as the row with plain rights has no
    // recording feature. userIsViewerOnly needs both a view-only room and a user who may not
    // publish.
    const std::vector<Case> cases{
        {"the asset library alone", {.features = {Feature::AllowIntegrationBox}}, {"isRoomDamEnabled", "isRoomDamBoxEnabled"}},
        {"new recordings alone", {.features = {Feature::AllowNewRecordings}}, {"isRoomRecordingEnabled", "IsRoomRecordingV2Enabled"}},
        {"old recordings alone", {.features = {Feature::AllowRecording}}, {"isRoomRecordingEnabled"}},
        {"recording with the right to create sessions",
         {.features = {Feature::AllowRecording}, .rights = {Right::SessionCreate}},
         {"isRoomRecordingEnabled", "userCanRecord"}},
        {"the right to record without the feature", {.rights = {Right::SessionCreate}}, {}},
        {"deleting chats needs no feature", {.rights = {Right::ChatDelete}}, {"userCanDeleteChats"}},
        {"downloading chats needs the feature", {.rights = {Right::ChatDownload}}, {}},
        {"downloading chats with the feature",
         {.features = {Feature::AllowRoomChatDownload}, .rights = {Right::ChatDownload}},
         {"userCanDownloadChats"}},
        {"do-not-disturb right without the feature", {.rights = {Right::DoNotDisturb}}, {"userIsDndAdmin"}},
        {"do-not-disturb right with the feature",
         {.features = {Feature::AllowRoomDoNotDisturb}, .rights = {Right::DoNotDisturb}},
         {"userIsDndAdmin", "userCanEnableDnD"}},
        {"kick", {.rights = {Right::Kick}}, {"userCanEndSession", "userCanKickFromRoom"}},
        {"media silo alone", {.features = {Feature::AllowAppShareMediaSilo}}, {"isAppShareEnabled", "isAppMediaSiloEnabled"}},
        {"sync sketch alone", {.features = {Feature::AllowAppShareSyncSketch}}, {"isAppShareEnabled", "isAppSyncSketchEnabled"}},
        {"notes download with the right",
         {.features = {Feature::AllowRoomNotes, Feature::AllowRoomNotesDownload}, .rights = {Right::NoteDownload}},
         {"isRoomNotesEnabled", "isRoomNotesDownloadEnabled", "userCanDownloadNotes"}},
        {"drawings with clearing",
         {.features = {Feature::AllowRoomDrawTool}, .rights = {Right::DrawingClearAll}},
         {"isRoomDrawingsEnabled", "userCanDeleteAllDrawings"}},
        {"clearing drawings without the tool", {.rights = {Right::DrawingClearAll}}, {}},
        {"two-factor room", {.features = {Feature::AllowRequiredRoomMFA}}, {"isRoomMfaRequired"}},
        {"watermarks",
         {.features = {Feature::AllowWatermark, Feature::AllowForensicWatermarking}},
         {"isRoomWatermarkEnabled", "isRoomForensicWatermarkEnabled"}},
        {"view-only room, may not publish", {.viewOnlyRoom = true, .canPublish = false}, {"isRoomViewOnly", "userIsViewerOnly"}},
        {"view-only room, may publish", {.viewOnlyRoom = true, .canPublish = true}, {"isRoomViewOnly"}},
        {"no view-only room, may not publish", {.viewOnlyRoom = false, .canPublish = false}, {}},
        {"public suite room that may be joined",
         {.isPublic = true, .isSuites = true, .canJoin = true},
         {"isRoomPublic", "isSuites", "userCanJoinRoom"}},
        {"plain rights",
         {.features = {Feature::AllowParallelStreams, Feature::AllowOVLAvid, Feature::AllowOVLPremierePro, Feature::AllowRoomChat},
          .rights = {Right::RoomUpdate, Right::InviteCreate, Right::MuteAll, Right::DeviceAttach, Right::SessionList}},
         {"isParallelStreamsEnabled", "isOVLAvidEnabled", "isOVLPremiereProEnabled", "isRoomChatsEnabled",
          "userCanUpdateRoom", "userCanInvite", "userCanMuteAll", "userCanAttachDevice", "UserCanAccessRecordings"}},
        {"features nobody reads",
         {.features = {Feature::AllowPublicRooms, Feature::AllowRoomViewOnly, Feature::AllowRecordingDownload,
           Feature::AllowScreenshare2K, Feature::AllowScreenshare4K},
          .rights = {Right::Join, Right::ChatList, Right::AdminPortalView}},
         {}},
    };
    for (const Case& c : cases) {
        // Walks over all the getters and not over the expected names, so a getter that is true
        // without being listed fails too. For the view-only room with a user who may publish,
        // isRoomViewOnly must be true and the other 40 false.
        for (const auto& [name, value] : Read(Make(c.records)))
            EXPECT_EQ(value, c.trueOnes.contains(name)) << c.name << ": " << name;
    }
    // Each app-share feature alone turns the summary on.
    for (Feature app : {Feature::AllowAppShareBoxHubs, Feature::AllowAppShareDisguiseCloud,
                        Feature::AllowAppShareFlowProductionTracking, Feature::AllowAppShareFrameIOReview,
                        Feature::AllowAppShareIkonic, Feature::AllowAppShareMediaSilo, Feature::AllowAppShareSyncSketch})
        EXPECT_TRUE(Make({.features = {app}}).IsAppShareEnabled()) << static_cast<int>(app);
}

// One field changed at a time makes the objects unequal; the order in which features came does not.
TEST(RoomAccessTest, EqualityTable)
{
    // The base is filled only as far as the changes below need: a display name that can be
    // removed, a participant who can leave, and a right to join that can be withdrawn. The other
    // fields keep their defaults, so setting one is already a difference.
    Entity::FullRoom room;
    room.id = "r";
    room.roomHash = "h";
    room.displayName = "Grade";
    // One participant who has not left. The changes below reach into this list without checking
    // it, so it must be present and not empty.
    room.participants = std::vector<Entity::RoomParticipant>{{"p1", "u1", "r", "t0", std::nullopt}};
    room.roomFeatures = {Feature::AllowWatermark, Feature::AllowRoomChat};
    Entity::FullUser user;
    user.canJoinRoom = true;
    user.permissions = {Right::Kick};
    const RoomAccess base(room, user);

    using RoomChange = std::function<void(Entity::FullRoom&)>;
    using UserChange = std::function<void(Entity::FullUser&)>;
    // Each entry changes a single field, so a failure names the one the comparison leaves out. A
    // field added to the room record needs an entry here, or nothing checks that it takes part in
    // the comparison.
    const std::vector<std::pair<const char*, RoomChange>> roomChanges{
        {"id", [](auto& r) { r.id = "x"; }},
        {"hash", [](auto& r) { r.roomHash = "x"; }},
        {"display name absent", [](auto& r) { r.displayName.reset(); }},
        {"public", [](auto& r) { r.isPublic = true; }},
        {"two-factor state", [](auto& r) { r.roomState.isMFAProtected = true; }},
        {"do-not-disturb state", [](auto& r) { r.roomState.isDndActive = true; }},
        {"view-only state", [](auto& r) { r.roomState.isViewOnlyMode = true; }},
        {"suites state", [](auto& r) { r.roomState.isSuites = true; }},
        {"creator id", [](auto& r) { r.creatorId = "x"; }},
        {"created", [](auto& r) { r.createdAt = "x"; }},
        {"updated", [](auto& r) { r.updatedAt = "x"; }},
        {"deleted", [](auto& r) { r.deletedAt = "x"; }},
        {"organization", [](auto& r) { r.organizationId = "x"; }},
        {"affinity", [](auto& r) { r.serverAffinity = "x"; }},
        {"region", [](auto& r) { r.serverRegion = "x"; }},
        {"active", [](auto& r) { r.isActive = true; }},
        {"on premises", [](auto& r) { r.isServerOnPrem = true; }},
        {"creator name", [](auto& r) { r.creator.displayName = "x"; }},
        {"a participant left", [](auto& r) { (*r.participants)[0].leftAt = "t1"; }},
        {"one more participant", [](auto& r) { r.participants->push_back({"p2", "u2", "r", "t0", std::nullopt}); }},
        {"no participant list", [](auto& r) { r.participants.reset(); }},
        {"one feature more", [](auto& r) { r.roomFeatures.insert(Feature::AllowRecording); }},
    };
    // The user's half works the same way. canJoinRoom is true in the base and goes to false; the
    // other flags start from their defaults and go to true.
    const std::vector<std::pair<const char*, UserChange>> userChanges{
        {"may join", [](auto& u) { u.canJoinRoom = false; }},
        {"has access", [](auto& u) { u.hasAccess = true; }},
        {"two-factor set up", [](auto& u) { u.hasMFASetUp = true; }},
        {"two-factor valid", [](auto& u) { u.isMFAValid = true; }},
        {"single sign-on", [](auto& u) { u.didUserSignInWithSSO = true; }},
        {"may publish", [](auto& u) { u.canPublish = true; }},
        {"one right more", [](auto& u) { u.permissions.insert(Right::MuteAll); }},
    };
    for (const auto& [name, change] : roomChanges) {
        // A fresh copy for each entry, because changes that piled up would let one compared field
        // hide another that is ignored.
        Entity::FullRoom changed = room;
        change(changed);
        EXPECT_FALSE(base == RoomAccess(changed, user)) << name;
    }
    for (const auto& [name, change] : userChanges) {
        Entity::FullUser changed = user;
        change(changed);
        EXPECT_FALSE(base == RoomAccess(room, changed)) << name;
    }
    // The same answer read from JSON with its features in another order.
    const auto read = [](const QJsonObject& features) {
        const QJsonObject answer{
            {"room", QJsonObject{{"id", "r"}, {"hash", "h"}, {"roomFeatures", features}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"permissions", QJsonObject{}}}}};
        const auto entity = Entity::Create(answer);
        return RoomAccess(*entity->fullRoom, *entity->fullUser);
    };
    // A feature is an object whose value is the text "true", not a JSON boolean.
    const QJsonObject on{{"value", "true"}};
    QJsonObject first;
    first["ALLOW_WATERMARK"] = on;
    first["ALLOW_ROOM_CHAT"] = on;
    QJsonObject second;
    second["ALLOW_ROOM_CHAT"] = on;
    second["ALLOW_WATERMARK"] = on;
    EXPECT_TRUE(read(first) == read(second));
    // Equality alone would also hold if the parser had dropped the features from both answers, so
    // one of them is checked to have arrived.
    EXPECT_TRUE(read(first).IsRoomChatsEnabled());
}

// The room model installs only a different object, and tells of a changed two-factor demand first.
TEST(RoomAccessTest, TheRoomModelSignalsTwoFactorBeforeTheAccessChange)
{
    auto room = Halvoren::Test::TestRoom::Create();
    std::vector<std::string> order;
    // The lambdas run inside the emitting call, so the list holds the signals in the order in
    // which they were sent.
    QObject::connect(room.get(), &StreamRoom::IsRoomMFAChanged, [&] { order.push_back("mfa"); });
    QObject::connect(room.get(), &StreamRoom::RoomAccessChanged, [&] { order.push_back("access"); });
    struct Step {
        Records records;
        // The complete list for the step, so a signal too many or in the wrong place fails like a
        // missing one.
        std::vector<std::string> emitted;
    };
    // Step 0 brings the two-factor demand, and both signals follow. Step 1 passes a new object
    // with equal content and must stay silent, so objects are compared by value and not by
    // pointer. Step 2 adds a watermark and leaves the demand as it was, giving only the access
    // signal. Step 3 drops the demand, which counts as a change just as its arrival did.
    const std::vector<Step> steps{
        {{.features = {Feature::AllowRequiredRoomMFA}}, {"mfa", "access"}},
        {{.features = {Feature::AllowRequiredRoomMFA}}, {}},
        {{.features = {Feature::AllowRequiredRoomMFA, Feature::AllowWatermark}}, {"access"}},
        {{.features = {Feature::AllowWatermark}}, {"mfa", "access"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // Cleared before the call, so that signals of an earlier step are not counted again.
        order.clear();
        const RoomAccess made = Make(steps[i].records);
        // The object is built a second time from the same features, because SetRoomAccess takes a
        // shared pointer and the result of Make cannot be moved into one.
        Entity::FullRoom fullRoom;
        fullRoom.roomFeatures = steps[i].records.features;
        Entity::FullUser user;
        // Matches the default of canPublish in Records. The comparison includes this field, so a
        // different value would make the last check of the loop fail at every step.
        user.canPublish = true;
        room->SetRoomAccess(std::make_shared<RoomAccess>(fullRoom, user));
        EXPECT_EQ(order, steps[i].emitted) << "step " << i;
        // Holds in the silent step as well: whichever object the room has kept, its content equals
        // what was passed.
        EXPECT_TRUE(*room->GetRoomAccess() == made) << "step " << i;
    }
}

} // namespace RoomAccessTesting
