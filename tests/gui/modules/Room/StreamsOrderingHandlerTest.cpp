// The viewer order: placement by kind, pins, drags and active speakers, by the rules' own examples,
// and random sequences that must leave the order a permutation of the streams.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <random>

#include "modules/Room/StreamsOrderingHandler.h"
#include "gui/modules/Room/TestRoom.h"

using namespace Halvoren;
using Halvoren::Test::ParticipantId;
using Halvoren::Test::ScreenshareId;
using Halvoren::Test::TestRoom;

namespace {

// UserName can read back only the names in this list. A remote user missing from it shows up in
// Order and Pinned as "?" and the raw ID.
const std::vector<std::string> kUsers{"me", "a", "b", "c", "d", "p", "p1", "p2", "u", "viewer"};

// Streams enter through the room, while pins, drags and speakers go straight to the handler. Order
// and Pinned then turn the handler's list into short names to compare.
class StreamsOrderingHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(Halvoren::Test::UserId("me"));
        ordering = room->GetStreamsOrderingHandler();
    }

    // The local camera: an outgoing participant stream of the user.
    std::string AddLocal()
    {
        const std::string id = ParticipantId("me");
        room->AddStream(StreamItem::Create(room, id, StreamType::Participant, StreamDirection::Outgoing,
                                                     "Me", true, nullptr));
        return id;
    }
    std::string AddOwnScreen()
    {
        const std::string id = ScreenshareId("screen", "me");
        room->AddStream(StreamItem::Create(room, id, StreamType::Screenshare, StreamDirection::Outgoing,
                                                     "My screen", true, nullptr));
        return id;
    }
    std::string AddRemote(const std::string& user)
    {
        room->AddIncoming(ParticipantId(user), user);
        return ParticipantId(user);
    }

    // The order as the users' names: "me", "screen", remote users, "c:<core>" for remote content.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (const auto& entry : ordering->GetOrderedStreams()) {
            const StreamIdentifier id(entry.streamId, true);
            // The user's own content is "screen" whatever its core ID, so two such streams would
            // look alike. Remote content shows its core ID, so its owner need not be in kUsers.
            names.push_back(id.type == StreamType::Participant ? Halvoren::Test::UserName(id.ownerID, kUsers)
                            : id.ownerID == Halvoren::Test::UserId("me") ? "screen"
                                                                         : "c:" + id.coreID);
        }
        return names;
    }
    std::vector<std::string> Pinned() const
    {
        std::vector<std::string> names;
        for (const auto& entry : ordering->GetOrderedStreams()) {
            if (entry.pinned) {
                names.push_back(Halvoren::Test::UserName(StreamIdentifier(entry.streamId, true).ownerID, kUsers));
            }
        }
        return names;
    }
    void Speak(const std::string& user) { ordering->OnActiveSpeakerChanged(ParticipantId(user), {}); }

    std::shared_ptr<TestRoom> room;
    std::shared_ptr<StreamsOrderingHandler> ordering;
};

using Names = std::vector<std::string>;

// The streams arrive in nearly the reverse of the expected order, so the result has to come from
// their kind.
TEST_F(StreamsOrderingHandlerTest, PlacesStreamsByKind)
{
    AddRemote("p");
    room->AddIncoming(ScreenshareId("c", "other"), "Other's screen");
    AddLocal();
    AddOwnScreen();
    EXPECT_EQ(Order(), (Names{"me", "screen", "c:c", "p"}));
}

TEST_F(StreamsOrderingHandlerTest, PinsGatherAheadAndUnpinGoesBehindTheFirstUnpinned)
{
    AddLocal();
    AddRemote("a");
    AddRemote("b");
    AddRemote("p");
    // p moves past a and b to the first place behind the local camera. Pinning a then moves
    // nothing, as a already stands right behind the last pin.
    ordering->PinStream(ParticipantId("p"));
    EXPECT_EQ(Order(), (Names{"me", "p", "a", "b"}));
    ordering->PinStream(ParticipantId("a"));
    EXPECT_EQ(Order(), (Names{"me", "p", "a", "b"}));
    EXPECT_EQ(Pinned(), (Names{"p", "a"}));
    // Now a is the only pin and b the first unpinned stream, so p lands right behind b.
    ordering->UnpinStream(ParticipantId("p"));
    EXPECT_EQ(Order(), (Names{"me", "a", "b", "p"}));
    EXPECT_EQ(Pinned(), (Names{"a"}));
}

TEST_F(StreamsOrderingHandlerTest, PinningWhenEveryParticipantIsPinnedGoesToTheEnd)
{
    AddRemote("a");
    AddRemote("b");
    ordering->PinStream(ParticipantId("a"));
    ordering->PinStream(ParticipantId("b"));
    ASSERT_EQ(Order(), (Names{"a", "b"}));
    // Pinning a pinned stream again is not a no-op: with no unpinned participant to stand before,
    // a goes to the end.
    ordering->PinStream(ParticipantId("a"));
    EXPECT_EQ(Order(), (Names{"b", "a"}));
}

TEST_F(StreamsOrderingHandlerTest, SpeakerOutOfViewSwapsWithTheLeastRecentSpeaker)
{
    AddLocal();
    for (const char* user : {"a", "b", "c", "d"}) {
        AddRemote(user);
    }
    // The three visible places hold me, a and b; c and d are out of view.
    ordering->VisibleThumbnailsCountChanged(3);
    QSignalSpy changed(ordering.get(), &StreamsOrderingHandler::StreamsChanged);
    Speak("b"); // in view: nothing moves
    EXPECT_EQ(changed.count(), 0);
    // Of the visible remote streams b has just spoken and a has not, so a gives way: d and a swap
    // indexes 1 and 4, while b and c stay. One signal covers the whole swap.
    Speak("d");
    EXPECT_EQ(Order(), (Names{"me", "d", "b", "c", "a"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(StreamsOrderingHandlerTest, SpeakerTakesTheLastVisiblePlaceOverPinsUntilTheNextSpeaker)
{
    AddLocal();
    for (const char* user : {"p1", "p2", "u", "d"}) {
        AddRemote(user);
    }
    ordering->PinStream(ParticipantId("p1"));
    ordering->PinStream(ParticipantId("p2"));
    ASSERT_EQ(Order(), (Names{"me", "p1", "p2", "u", "d"}));
    ordering->VisibleThumbnailsCountChanged(3);
    // The visible places hold me, p1 and p2, so there is no unpinned stream to swap with. d takes
    // index 2, and p2 and u each shift one back, which puts p2 out of view although it is pinned.
    Speak("d");
    EXPECT_EQ(Order(), (Names{"me", "p1", "d", "p2", "u"}));
    Speak("p1"); // in view: only the promoted speaker is put back
    EXPECT_EQ(Order(), (Names{"me", "p1", "p2", "u", "d"}));
}

TEST_F(StreamsOrderingHandlerTest, PoppedOutAndViewerStreamsAreIgnored)
{
    AddRemote("a");
    const auto b = room->GetStream(AddRemote("b"));
    room->AddIncoming(ParticipantId("viewer"), "Viewer", false);
    b->SetPoppedOut(true);
    ordering->PinStream(ParticipantId("b"));
    ordering->PinStream(ParticipantId("viewer"));
    EXPECT_EQ(Order(), (Names{"a", "b", "viewer"}));
    EXPECT_TRUE(Pinned().empty());
}

TEST_F(StreamsOrderingHandlerTest, DraggingTakesThePlaceAndThePinOfTheOtherStream)
{
    AddRemote("a");
    AddRemote("b");
    AddRemote("c");
    ordering->PinStream(ParticipantId("a"));
    // c moves up to index 0 and takes on a's pin; a shifts behind it and keeps its own.
    ordering->ReorderItem(ParticipantId("c"), ParticipantId("a"));
    EXPECT_EQ(Order(), (Names{"c", "a", "b"}));
    EXPECT_EQ(Pinned(), (Names{"c", "a"}));
    // In the other direction a moves down to index 2 and b closes the gap. As b is unpinned, a
    // loses its pin.
    ordering->ReorderItem(ParticipantId("a"), ParticipantId("b"));
    EXPECT_EQ(Order(), (Names{"c", "b", "a"}));
    EXPECT_EQ(Pinned(), (Names{"c"}));
}

TEST_F(StreamsOrderingHandlerTest, RemovingAnUnlistedStreamEmitsNothing)
{
    AddRemote("a");
    QSignalSpy changed(ordering.get(), &StreamsOrderingHandler::StreamsChanged);
    ordering->RemoveStream(ParticipantId("nobody"));
    EXPECT_EQ(changed.count(), 0);
    room->RemoveStream(ParticipantId("a"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Order().empty());
}

TEST_F(StreamsOrderingHandlerTest, RandomSequencesKeepAPermutation)
{
    // The standard fixes the mt19937 sequence, and plain modulo, unlike the library's
    // distributions, gives the same values on each platform. A failure at a given step can
    // therefore be replayed.
    std::mt19937 random(27);
    AddLocal();
    std::vector<std::string> present{ParticipantId("me")};
    for (int step = 0; step < 3000; ++step) {
        const std::string user = "u" + std::to_string(random() % 12);
        const std::string id = ParticipantId(user);
        // Drawn separately, so id and other may be equal and either may be absent from the room;
        // pins, drags and speakers get such IDs unfiltered.
        const std::string other = ParticipantId("u" + std::to_string(random() % 12));
        switch (random() % 7) {
        case 0:
            if (!room->HasStream(id)) {
                AddRemote(user);
                present.push_back(id);
            }
            break;
        case 1:
            room->RemoveStream(id);
            std::erase(present, id);
            break;
        case 2: ordering->PinStream(id); break;
        case 3: ordering->UnpinStream(id); break;
        case 4: ordering->ReorderItem(id, other); break;
        case 5: ordering->OnActiveSpeakerChanged(id, other); break;
        case 6: ordering->VisibleThumbnailsCountChanged(static_cast<int>(random() % 6)); break;
        }
        std::vector<std::string> listed;
        for (const auto& entry : ordering->GetOrderedStreams()) {
            listed.push_back(entry.streamId);
        }
        std::vector<std::string> expected = present;
        // Sorting drops the positions but keeps repeats, so a lost, doubled or left-over stream
        // fails while any order passes.
        std::sort(listed.begin(), listed.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(listed, expected) << "after step " << step;
    }
}

} // namespace
