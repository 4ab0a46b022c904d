// The room model's parts as the panels get them: each part handed out (by the room or through a
// stream's item, one by one or all at once) keeps the room alive while held and is gone with it, the parts' announcements reach
// the panels that still follow the whole room, the room's stream-list announcements (its own and the
// live room's) reach the stream list, and moderation requests reach the room's core only with the
// right.
#include <gtest/gtest.h>

#include <functional>

#include <QSignalSpy>

#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/RoomParts.h"
#include "modules/Room/RoomSession.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Right = Backend::BackendPermission;

namespace {

// Tests the parts a room model hands out, by taking them from a TestRoom, acting on one side and
// looking at the other. Changes made through a part are read back from the room or heard as Qt
// signals, and signals emitted by the room are heard on its parts. What reaches the room's core is
// read from the lists and the counter in TestRoom. Lifetime is watched through weak pointers, so a
// test that drops its room has to know which other strong pointers it still holds.
TEST(RoomPartsTest, APartHeldKeepsTheRoomAndTheRoomGoneTakesThePartsFromItsItems)
{
    auto room = TestRoom::Create();
    const auto item = room->AddIncoming(ParticipantId("other"));
    // Watches the room without owning it, so expired() tells whether some part still does.
    const std::weak_ptr<StreamRoom> weak = room;
    struct Part {
        const char* name;
        // The parts have unrelated types; a shared_ptr<void> made from one still shares its
        // ownership, so holding it counts as holding the part.
        std::function<std::shared_ptr<void>()> take;
    };
    const std::vector<Part> parts{
        {"information", [&] { return std::shared_ptr<void>(room->GetInformation()); }},
        {"stream list", [&] { return std::shared_ptr<void>(room->GetStreamList()); }},
        {"moderation", [&] { return std::shared_ptr<void>(room->GetModeration()); }},
        {"drawings", [&] { return std::shared_ptr<void>(room->GetDrawings()); }},
        {"data channel", [&] { return std::shared_ptr<void>(room->GetDataChannel()); }},
        {"item's information", [&] { return std::shared_ptr<void>(item->GetRoomInformation()); }},
        {"item's drawings", [&] { return std::shared_ptr<void>(item->GetRoomDrawings()); }},
        {"item's data channel", [&] { return std::shared_ptr<void>(item->GetRoomDataChannel()); }},
        {"item's services", [&] { return std::shared_ptr<void>(item->GetRoomServices()); }},
    };
    // The lambdas capture room by reference and call through it, so a round has to end with room
    // filled again. In between, after the reset, held is the one thing that can keep the room
    // alive, and it goes at the end of the round.
    for (const auto& part : parts) {
        const auto held = part.take();
        ASSERT_NE(held, nullptr) << part.name;
        room.reset();
        // This must stop the test rather than just record a failure: with the room gone, lock()
        // would give null and the next round's lambda would call through it.
        ASSERT_FALSE(weak.expired()) << part.name << " keeps the room";
        room = std::static_pointer_cast<TestRoom>(weak.lock());
    }
    // The item is still held here, so the room's end also shows that an item does not own its
    // room. From now on the item answers null for the room's parts.
    room.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(item->GetRoomInformation(), nullptr);
    EXPECT_EQ(item->GetRoomDrawings(), nullptr);
    EXPECT_EQ(item->GetRoomDataChannel(), nullptr);
    EXPECT_EQ(item->GetRoomServices(), nullptr);
}

TEST(RoomPartsTest, AnnouncementsReachTheRoomAndItsParts)
{
    const auto room = TestRoom::Create();
    const auto information = room->GetInformation();
    const auto list = room->GetStreamList();
    struct Case {
        const char* name;
        std::function<void()> change;
        // A spy counts from its construction, and all of them are built before the first change
        // runs. A count of 1 therefore also shows that no earlier case set off this signal: the
        // lock case, for instance, would see 2 if renaming the room announced the lock as well.
        QSignalSpy spy;
    };
    // A plain array built in place, because a QSignalSpy cannot be copied as a vector's
    // initializer list would require.
    Case cases[] = {
        {"name", [&] { information->SetRoomName("Grading"); }, QSignalSpy(room.get(), &StreamRoom::RoomNameChanged)},
        {"user", [&] { information->SetUserDisplayName("Me"); },
         QSignalSpy(room.get(), &StreamRoom::UserDisplayNameChanged)},
        {"lock", [&] { information->SetRoomLocked(true); }, QSignalSpy(room.get(), &StreamRoom::IsRoomLockedChanged)},
        {"access", [&] { information->SetRoomAccess(MakeAccess({}, {Right::Kick})); },
         QSignalSpy(room.get(), &StreamRoom::RoomAccessChanged)},
        {"mode", [&] { information->SetRoomMode(RoomMode::StreamOnly); },
         QSignalSpy(room.get(), &StreamRoom::RoomModeChanged)},
        {"participant came", [&] { room->AddIncoming(ParticipantId("other")); },
         QSignalSpy(list.get(), &RoomStreamList::ParticipantListChanged)},
        {"the live room's own announcement", [&] { Q_EMIT room->ContentStreamListChanged(); },
         QSignalSpy(list.get(), &RoomStreamList::ContentStreamListChanged)},
        {"end of session for others", [&] { room->GetModeration()->RoomEndSessionAccepted({}); },
         QSignalSpy(room.get(), &StreamRoom::SessionEndedForOthers)},
    };
    for (auto& c : cases) {
        c.change();
        EXPECT_EQ(c.spy.count(), 1) << c.name;
    }
    // The one participant is the stream added by the "participant came" case, read through a list
    // that was taken before it arrived.
    EXPECT_EQ(list->GetParticipantCount(), 1);
    EXPECT_EQ(room->GetRoomName(), "Grading");
}

// All parts at once are the room's own, held weakly they are gone with the room, and only a live room
// hands out its live session with them.
TEST(RoomPartsTest, ThePartsAtOnceAreTheRoomsAndGoWithIt)
{
    auto room = TestRoom::Create();
    const RoomParts parts = room->GetParts();
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts.information, room->GetInformation());
    EXPECT_EQ(parts.streams, room->GetStreamList());
    EXPECT_EQ(parts.moderation, room->GetModeration());
    EXPECT_EQ(parts.drawings, room->GetDrawings());
    EXPECT_EQ(parts.dataChannel, room->GetDataChannel());
    // The room object itself serves as these four parts. The casts are needed for the comparison,
    // since a base class may lie at another address than the whole object.
    EXPECT_EQ(parts.services.get(), static_cast<const RoomServices*>(room.get()));
    EXPECT_EQ(parts.ownMedia.get(), static_cast<RoomOwnMedia*>(room.get()));
    EXPECT_EQ(parts.stage.get(), static_cast<RoomStage*>(room.get()));
    EXPECT_EQ(parts.ownership.get(), static_cast<StreamOwnership*>(room.get()));
    ASSERT_NE(parts.session, nullptr);
    EXPECT_EQ(parts.liveSession, nullptr);
    // Changed after the parts were taken: the stage part has to show the room's present state, not
    // a copy from the time of GetParts.
    room->primaryStream = ParticipantId("other");
    EXPECT_EQ(parts.stage->GetPrimaryStreamID(), ParticipantId("other"));

    const WeakRoomParts weak = parts;
    EXPECT_TRUE(weak.Lock());
    const std::weak_ptr<StreamRoom> model = room;
    {
        // While held exists, the room has two owners besides the variable being reset: held and
        // the parts taken at the start. Leaving the block takes away the first.
        const RoomParts held = weak.Lock();
        room.reset();
        EXPECT_FALSE(model.expired()) << "locked parts keep the room";
    }
    EXPECT_FALSE(model.expired()) << "the parts taken at first still hold it";

    const auto live = LiveRoom::Create();
    const RoomParts liveParts = live->GetRoomParts();
    EXPECT_EQ(liveParts.liveSession.get(), static_cast<LiveSession*>(live.get()));
    EXPECT_EQ(liveParts.information, live->GetInformation());
}

TEST(RoomPartsTest, WeakPartsLockToNoneOnceTheRoomHasGone)
{
    auto room = TestRoom::Create();
    // The strong parts returned by GetParts are a temporary that ends with this statement, which
    // leaves room as the sole owner for the reset below.
    const WeakRoomParts weak = room->GetParts();
    EXPECT_FALSE(weak.Expired());
    room.reset();
    EXPECT_TRUE(weak.Expired());
    // Locking too late gives an empty set that tests false and whose pointers are null, so a
    // caller can check the set once instead of testing its members.
    const RoomParts none = weak.Lock();
    EXPECT_FALSE(none);
    EXPECT_EQ(none.streams, nullptr);
    EXPECT_EQ(none.session, nullptr);
}

// The session part carries out its operations on the room and announces the room's start, failure and
// stage changes as the room does.
TEST(RoomPartsTest, TheSessionPartActsOnTheRoomAndAnnouncesItsStart)
{
    const auto room = TestRoom::Create();
    const auto session = room->GetSession();
    const auto list = room->GetStreamList();
    EXPECT_FALSE(session->IsInitialized());
    session->SetRoomMode(RoomMode::StreamOnly);
    EXPECT_EQ(room->GetRoomMode(), RoomMode::StreamOnly);

    QSignalSpy completed(session.get(), &RoomSession::InitCompleted);
    QSignalSpy failed(session.get(), &RoomSession::InitFailed);
    QSignalSpy primary(list.get(), &RoomStreamList::PrimaryStreamChanged);
    // The room emits its own signals here while the spies listen on the session and the stream
    // list, so a count of 1 means the part passed the signal on exactly once.
    Q_EMIT room->InitCompleted();
    Q_EMIT room->InitFailed(QStringLiteral("no access"));
    Q_EMIT room->PrimaryStreamChanged("now", "before");
    EXPECT_EQ(completed.count(), 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("no access"));
    ASSERT_EQ(primary.count(), 1);
}

TEST(RoomPartsTest, ModerationReachesTheRoomsCoreOnlyWithTheRight)
{
    const auto room = TestRoom::Create();
    const auto moderation = room->GetModeration();
    const std::string other = ParticipantId("other");
    // Access without rights comes first. The refusals must show both in the returned false and in
    // the room's untouched records.
    room->SetRoomAccess(MakeAccess({}, {}));
    EXPECT_FALSE(moderation->RemoveStreamForRoom(other));
    EXPECT_FALSE(moderation->MuteStreamForRoom(other));
    EXPECT_FALSE(moderation->MuteAllForRoom());
    EXPECT_TRUE(room->kicked.empty());
    EXPECT_TRUE(room->muted.empty());
    EXPECT_EQ(room->mutedEveryone, 0);
    room->SetRoomAccess(MakeAccess({}, {Right::Kick, Right::MuteAll}));
    EXPECT_TRUE(moderation->RemoveStreamForRoom(other));
    EXPECT_TRUE(moderation->MuteStreamForRoom(other));
    EXPECT_TRUE(moderation->MuteAllForRoom());
    // Exactly one entry, from the call made with the right: the earlier refused request was
    // dropped, not kept for later.
    EXPECT_EQ(room->kicked, std::vector<std::string>{other});
    EXPECT_EQ(room->muted, std::vector<std::string>{other});
    EXPECT_EQ(room->mutedEveryone, 1);
}

} // namespace
