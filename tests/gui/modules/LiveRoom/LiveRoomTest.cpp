// What the least live-room screen shows of the room model: a line per stream, "name — owner", in
// the viewer order, following streams that come, are renamed and go; who the room's active speaker
// and primary stream are, from its stage; and the viewer order, which no speaker changes without a grid.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <map>
#include <optional>

#include "gui/modules/Room/TestRoom.h"
#include "gui/modules/LiveRoom/HeardLevels.h"
#include "backend/RecordingManagerInterface.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "support/LogTail.h"
#include "windows/AppIntegrationsModal/AppIntegrationsStreams.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

TEST(LiveRoomTest, StreamLinesFollowTheItems)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    room->SetUserDisplayName("Me");
    QSignalSpy changed(room.get(), &LiveRoom::ScreenChanged);
    const auto add = [&](const std::string& id, const std::string& name) {
        room->AddStream(StreamItem::CreateIncoming(room, id, name, true));
    };
    add(ParticipantId("alice"), "Alice");
    add(ScreenshareId("s", "alice"), "Alice | Screen");
    add(ScreenshareId("m", "me"), "My screen");
    // Content ahead of participants, each kind in its order of arrival.
    EXPECT_EQ(room->GetStreamLines(), (QStringList{QString::fromUtf8("Alice | Screen \u2014 Alice"),
                                                   QString::fromUtf8("My screen \u2014 Me"),
                                                   QString::fromUtf8("Alice \u2014 Alice")}));
    const int before = changed.count();
    EXPECT_GT(before, 0);
    room->GetStream(ParticipantId("alice"))->SetName("Alice B");
    EXPECT_GT(changed.count(), before);
    room->RemoveStream(ScreenshareId("s", "alice"));
    EXPECT_EQ(room->GetStreamLines(), (QStringList{QString::fromUtf8("My screen \u2014 Me"),
                                                   QString::fromUtf8("Alice B \u2014 Alice B")}));
    room->Terminate();
    EXPECT_TRUE(room->GetStreamLines().isEmpty());
}

TEST(LiveRoomTest, TheActiveSpeakersStreamKnowsItSpeaks)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob");
    room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
    room->AddStream(StreamItem::CreateIncoming(room, bob, "Bob", true));
    const auto aliceItem = room->GetStream(alice), bobItem = room->GetStream(bob);
    EXPECT_EQ(room->GetActiveSpeakerID(), "") << "nobody speaks before the connection";

    auto heard = std::make_shared<HeardLevels>();
    MainViewerLayoutController& stage = *room->GetStageLayout();
    stage.SetSpeakerQuery([heard](std::string& speaker, const std::vector<std::string>& excluded) {
        return (*heard)(speaker, excluded);
    });
    stage.SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    stage.Init(room);
    QSignalSpy roomChanged(room.get(), &StreamRoom::ActiveSpeakerChanged);
    QSignalSpy aliceChanged(aliceItem.get(), &StreamItem::IsActiveSpeakerChanged);
    heard->levels = {{alice, 0.4}, {bob, 0.1}};
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(room->GetActiveSpeakerID(), alice);
    EXPECT_EQ(room->GetActiveSpeaker(), aliceItem);
    EXPECT_TRUE(aliceItem->IsActiveSpeaker());
    EXPECT_FALSE(bobItem->IsActiveSpeaker());
    EXPECT_EQ(roomChanged.count(), 1);
    EXPECT_EQ(aliceChanged.count(), 1);

    heard->levels = {{bob, 0.4}};
    stage.UpdateActiveSpeakerState();
    EXPECT_FALSE(aliceItem->IsActiveSpeaker());
    EXPECT_TRUE(bobItem->IsActiveSpeaker());
    EXPECT_TRUE(bobItem->IsPrimaryStream());

    // A tile's click locks its stream through the room: staged at once, again unlocks.
    QSignalSpy primaryChanged(room.get(), &StreamRoom::PrimaryStreamChanged);
    room->LockStreamToActiveSpeaker(alice, true);
    EXPECT_EQ(room->GetPrimaryStreamID(), alice);
    EXPECT_TRUE(aliceItem->IsPrimaryStream());
    EXPECT_TRUE(aliceItem->ShouldControlRenderSettings());
    EXPECT_FALSE(bobItem->ShouldControlRenderSettings());
    ASSERT_FALSE(primaryChanged.isEmpty());
    EXPECT_EQ(primaryChanged.last()[0].value<std::string>(), alice);
    // Chosen is not heard: the frame of the one talking stays where it was.
    EXPECT_FALSE(aliceItem->IsActiveSpeaker());
    EXPECT_TRUE(bobItem->IsActiveSpeaker());
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(room->GetPrimaryStreamID(), alice);
    room->LockStreamToActiveSpeaker(alice, true);
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(room->GetPrimaryStreamID(), bob);

    room->Terminate();
    EXPECT_EQ(room->GetActiveSpeakerID(), "");
    EXPECT_EQ(room->GetPrimaryStreamID(), "");
}

// A joined room's stage shows a stream from the start, without waiting for the speaker evaluation's
// first tick.
TEST(LiveRoomTest, TheStageIsFilledWhenTheConnectionCompletes)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    const std::string alice = ParticipantId("alice");
    room->AddStream(StreamItem::CreateIncoming(room, alice, "Alice", true));
    room->GetStageLayout()->SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    room->RoomConnectionComplete();
    EXPECT_EQ(room->GetPrimaryStreamID(), alice);
    EXPECT_TRUE(room->GetStream(alice)->IsPrimaryStream());
    room->Terminate();
}

// Only a grid of tiles reorders by who speaks (the room's own screen, LiveRoomStageTest): without one,
// a speaker out of view moves nobody, though the room knows who speaks.
TEST(LiveRoomTest, WithoutAGridTheViewerOrderStays)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    const std::string a = ParticipantId("a"), b = ParticipantId("b"), c = ParticipantId("c"), d = ParticipantId("d");
    for (const auto& id : {a, b, c, d})
        room->AddStream(StreamItem::CreateIncoming(room, id, "Someone", true));
    const auto ordering = room->GetStreamsOrderingHandler();
    ASSERT_TRUE(ordering);
    ordering->VisibleThumbnailsCountChanged(3);
    auto heard = std::make_shared<HeardLevels>();
    MainViewerLayoutController& stage = *room->GetStageLayout();
    stage.SetSpeakerQuery([heard](std::string& speaker, const std::vector<std::string>& excluded) {
        return (*heard)(speaker, excluded);
    });
    stage.Init(room);
    const auto order = [&] {
        std::vector<std::string> ids;
        for (const auto& entry : ordering->GetOrderedStreams())
            ids.push_back(entry.streamId);
        return ids;
    };
    const std::vector<std::string> start{a, b, c, d};
    ASSERT_EQ(order(), start);
    heard->levels[d] = 0.5;
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(room->GetActiveSpeakerID(), d);
    EXPECT_EQ(order(), start);
    room->Terminate();
}

} // namespace

namespace {

// A request to control the local share: from someone without a participant stream it is refused and
// logged; from a participant it is not granted either while no dialog can ask the user.
TEST(LiveRoomTest, ControlRequestsAreGrantedToNobody)
{
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    room->AddStream(StreamItem::CreateIncoming(room, ParticipantId("alice"), "Alice", true));
    LogTail log;
    room->RequestControlPermission("share-1", UserId("mallory"));
    EXPECT_TRUE(log.Contains("Control request for share-1 refused: user " + UserId("mallory") + " has no participant stream"));
    room->RequestControlPermission("share-1", UserId("alice"));
    EXPECT_TRUE(log.Contains("Control request for share-1 not put to the user: no dialog to ask with"));
    room->Terminate();
}

} // namespace

namespace {

using Feature = Backend::RoomAccessEntity::BackendFeature;

// A second own stream of a type needs the room's parallel streams; a type not running, or running
// only at someone else's, may always start.
TEST(LiveRoomTest, AStreamStartsUnlessItsTypeRunsWithoutParallelStreams)
{
    const struct {
        const char* name;
        bool ownScreenShare;
        bool othersScreenShare;
        std::optional<bool> parallel; // none: the room was not accessed yet
        bool allowed;
    } cases[] = {
        {"nothing runs", false, false, false, true},
        {"nothing runs, parallel", false, false, true, true},
        {"own share runs", true, false, false, false},
        {"own share runs, parallel", true, false, true, true},
        {"own share runs, no rights yet", true, false, std::nullopt, false},
        {"another's share runs", false, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto room = LiveRoom::Create();
        room->StartInit();
        room->SetUserID(UserId("me"));
        if (c.parallel)
            room->SetRoomAccess(MakeAccess(*c.parallel ? std::set<Feature>{Feature::AllowParallelStreams}
                                                       : std::set<Feature>{},
                                           {}));
        if (c.ownScreenShare)
            room->AddStream(StreamItem::CreateOutgoing(room, ScreenshareId("s", "me"), "Mine", nullptr));
        if (c.othersScreenShare)
            room->AddStream(StreamItem::CreateIncoming(room, ScreenshareId("s", "alice"), "Alice's", true));
        EXPECT_EQ(room->GetRoomDialogs()->IsStreamStartAllowed(StreamType::Screenshare), c.allowed);
        EXPECT_TRUE(room->GetRoomDialogs()->IsStreamStartAllowed(StreamType::NDI)) << "another type is free";
        // The integration window over an editing application asks the room the same.
        const auto integration = MakeRoomStreams(room->GetRoomDialogs());
        EXPECT_EQ(integration->IsStreamStartAllowed(StreamType::Screenshare), c.allowed);
        EXPECT_EQ(integration->IsStreamTypeBeingCaptured(StreamType::Screenshare), c.ownScreenShare);
        room->Terminate();
    }
    // A viewer starts nothing from it, whatever the room would allow.
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    room->SetRoomAccess(MakeAccess({Feature::AllowParallelStreams}, {}, false));
    EXPECT_TRUE(room->GetRoomDialogs()->IsStreamStartAllowed(StreamType::Screenshare));
    EXPECT_FALSE(MakeRoomStreams(room->GetRoomDialogs())->IsStreamStartAllowed(StreamType::Screenshare));
    room->Terminate();
}

// The room screen says a recording is starting only where the new recordings run; every other status
// is shown in every room.
TEST(LiveRoomTest, ARecordingStartIsShownOnlyWithTheNewRecordings)
{
    const auto v2 = MakeAccess({Feature::AllowNewRecordings}, {});
    const auto legacy = MakeAccess({}, {});
    const struct {
        RecordingStatus status;
        const RoomAccess* access;
        bool shown;
    } cases[] = {
        {RecordingStatus::Starting, v2.get(), true},     {RecordingStatus::Starting, legacy.get(), false},
        {RecordingStatus::Starting, nullptr, false},     {RecordingStatus::Recording, legacy.get(), true},
        {RecordingStatus::Recording, v2.get(), true},    {RecordingStatus::SessionBeingRecorded, nullptr, true},
        {RecordingStatus::Failed, legacy.get(), true},   {RecordingStatus::Idle, v2.get(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveRoom::IsRecordingStatusShown(c.status, c.access), c.shown)
            << static_cast<int>(c.status) << (c.access == v2.get() ? " new" : c.access ? " legacy" : " no rights");
    // Without a recorder the room reads idle and asks nothing.
    const auto room = LiveRoom::Create();
    EXPECT_EQ(room->GetRecordingStatus(), RecordingStatus::Idle);
    room->GetRoomDialogs()->StopRecordingRequest();
}

} // namespace
