// What the least live-room screen shows of the room model: a line per stream, "name — owner", in
// the viewer order, following streams that come, are renamed and go; and who the room's active
// speaker is, from the core's answer about the loudest stream among those that may speak.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <map>

#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/ActiveSpeakerTracker.h"
#include "modules/LiveRoom/LiveRoom.h"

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

// The core's choice over the levels it hears: the loudest stream above the threshold, not excluded.
struct HeardLevels {
    bool operator()(std::string& speaker, const std::vector<std::string>& excludedIds)
    {
        excluded = excludedIds;
        double best = 0.0001;
        bool found = false;
        for (const auto& [id, level] : levels) {
            if (level > best && std::find(excludedIds.begin(), excludedIds.end(), id) == excludedIds.end()) {
                best = level;
                speaker = id;
                found = true;
            }
        }
        return found;
    }
    std::map<std::string, double> levels;
    std::vector<std::string> excluded;
};

TEST(ActiveSpeakerTrackerTest, TheLoudestStreamThatMaySpeakIsTheActiveSpeaker)
{
    const auto room = TestRoom::Create();
    room->SetUserID(UserId("me"));
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob");
    const std::string viewer = ParticipantId("vera"), poppedOut = ScreenshareId("s", "bob");
    room->AddIncoming(alice, "Alice");
    room->AddIncoming(bob, "Bob");
    room->AddIncoming(viewer, "Vera", false);
    room->AddIncoming(poppedOut, "Bob | Screen")->SetPoppedOut(true);
    auto heard = std::make_shared<HeardLevels>();
    ActiveSpeakerTracker tracker([heard](std::string& speaker, const std::vector<std::string>& excluded) {
        return (*heard)(speaker, excluded);
    });
    QSignalSpy changed(&tracker, &ActiveSpeakerTracker::ActiveSpeakerChanged);
    tracker.Update();
    EXPECT_EQ(changed.count(), 0) << "no evaluation before the room is given";
    tracker.Start(room);

    struct Case {
        const char* name;
        std::map<std::string, double> levels;
        std::string speaker;
    } cases[] = {
        {"nobody heard", {}, ""},
        {"the loudest of two", {{alice, 0.2}, {bob, 0.5}}, bob},
        {"a viewer louder than alice", {{viewer, 0.9}, {alice, 0.1}}, alice},
        {"a popped-out stream louder than bob", {{poppedOut, 0.9}, {bob, 0.3}}, bob},
        {"still bob", {{bob, 0.3}}, bob},
        {"silence again", {{alice, 0.00001}}, ""},
    };
    std::string previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard->levels = c.levels;
        changed.clear();
        tracker.Update();
        EXPECT_EQ(tracker.GetActiveSpeakerID(), c.speaker);
        // Every evaluation is announced, new speaker first.
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].value<std::string>(), c.speaker);
        EXPECT_EQ(changed[0][1].value<std::string>(), previous);
        auto excluded = heard->excluded;
        std::sort(excluded.begin(), excluded.end());
        auto expected = std::vector<std::string>{viewer, poppedOut};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(excluded, expected);
        previous = c.speaker;
    }

    // Stopped, it forgets the speaker and evaluates nothing.
    heard->levels = {{alice, 0.5}};
    tracker.Update();
    ASSERT_EQ(tracker.GetActiveSpeakerID(), alice);
    tracker.Stop();
    changed.clear();
    tracker.Update();
    EXPECT_EQ(tracker.GetActiveSpeakerID(), "");
    EXPECT_EQ(changed.count(), 0);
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
    auto& tracker = room->GetActiveSpeakerTracker();
    tracker.SetQuery([heard](std::string& speaker, const std::vector<std::string>& excluded) {
        return (*heard)(speaker, excluded);
    });
    tracker.Start(room);
    QSignalSpy roomChanged(room.get(), &StreamRoom::ActiveSpeakerChanged);
    QSignalSpy aliceChanged(aliceItem.get(), &StreamItem::IsActiveSpeakerChanged);
    heard->levels = {{alice, 0.4}, {bob, 0.1}};
    tracker.Update();
    EXPECT_EQ(room->GetActiveSpeakerID(), alice);
    EXPECT_EQ(room->GetActiveSpeaker(), aliceItem);
    EXPECT_TRUE(aliceItem->IsActiveSpeaker());
    EXPECT_FALSE(bobItem->IsActiveSpeaker());
    EXPECT_EQ(roomChanged.count(), 1);
    EXPECT_EQ(aliceChanged.count(), 1);

    heard->levels = {{bob, 0.4}};
    tracker.Update();
    EXPECT_FALSE(aliceItem->IsActiveSpeaker());
    EXPECT_TRUE(bobItem->IsActiveSpeaker());

    room->Terminate();
    EXPECT_EQ(room->GetActiveSpeakerID(), "");
}

} // namespace
