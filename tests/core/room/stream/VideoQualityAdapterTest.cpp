// The camera quality adapter: its observers from the peers' announcements, the adaptation and cap it
// gives the capture, and the announcements it sends.
#include <mutex>

#include <gtest/gtest.h>

#include "room/stream/VideoQualityAdapter.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// The part after the last bar is the owner. Bob's camera and Bob's screenshare below share it,
// which is what lets one of his streams speak for the other.
const std::string kOwn = "0f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a30|me";
const std::string kBobStream = "1f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a31|bob";
const std::string kCarol = "2f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a32|carol";
const std::string kBobScreen = "screenshare|9f3c2a9e-6b1d-4c7a-9e25-8d4b1f6c7a39|bob";
// The tests below count on the last number being the bitrate cap while nobody watches, and on its
// being lower than the 2500000 they ask for.
const VideoQualityAdaptation kAdaptation {1, 240, 786432};

// current is put between quotes here, but list is pasted in as it is, so the caller brings quotes
// and commas: "" gives an empty list and "1,2" a list of numbers. The order of the keys matters,
// because the last test compares this text with what the adapter sends.
std::string Announcement(const std::string& sender, const std::string& current, const std::string& list)
{
    return R"({"message":{"current":")" + current + R"(","currentList":[)" + list + R"(]},"streamId":")" + sender +
           R"(","type":"stream-active-speaker-broadcast"})";
}

struct Room {
    // The callbacks point into this object, so a Room has to be declared before the adapter that
    // uses it and outlive it.
    VideoQualityAdapter::Room Calls()
    {
        return {[this](const std::string& text) {
                    // The lock lets the test poll Sent() while an announcement is being added from
                    // another thread.
                    std::lock_guard lock(mutex);
                    sent.push_back(text);
                    return true;
                },
                [this](const std::string& id, int bitrate) {
                    EXPECT_EQ(id, kOwn);
                    // The tests read caps without the lock right after ConfigureOutboundBitRate,
                    // so the cap has to be given within that call.
                    caps.push_back(bitrate);
                },
                [] { return std::string("me"); }};
    }
    std::vector<std::string> Sent()
    {
        std::lock_guard lock(mutex);
        return sent;
    }
    std::mutex mutex;
    std::vector<std::string> sent;
    std::vector<int> caps;
};

TEST(VideoQualityAdapterTest, ObserversFromAnnouncements)
{
    struct Step {
        // The stream whose channel brought the text, which can differ from the sender written
        // inside it.
        std::string arrivedOn;
        std::string text;
        std::set<std::string> observers; // after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::string own = "\"" + kOwn + "\"";
    // Each step lists the whole set of observers after it, not the change. In the forged case
    // Carol's announcement on Bob's channel adds nothing, on her own channel it adds her, and
    // Bob's channel cannot take her out again. In the row with Bob's screenshare the owners agree,
    // and the observer kept is the sender named in the text, not the channel it came on.
    const Case cases[] = {
        {"a peer that shows this camera observes it until it stops",
         {{kBobStream, Announcement(kBobStream, kOwn, own), {kBobStream}}, {kBobStream, Announcement(kBobStream, "", ""), {}}}},
        {"naming the stream only in current counts", {{kBobStream, Announcement(kBobStream, kOwn, "\"" + kCarol + "\""), {kBobStream}}}},
        {"and only in the list too", {{kBobStream, Announcement(kBobStream, kCarol, "\"" + kCarol + "\"," + own), {kBobStream}}}},
        {"the own stream's announcement is ignored", {{kOwn, Announcement(kOwn, kOwn, own), {}}}},
        {"an empty sender is ignored", {{kBobStream, Announcement("", kOwn, own), {}}}},
        {"a peer's other stream speaks for its owner", {{kBobScreen, Announcement(kBobStream, kOwn, own), {kBobStream}}}},
        {"a forged sender is refused",
         {{kBobStream, Announcement(kCarol, kOwn, own), {}},
          {kCarol, Announcement(kCarol, kOwn, own), {kCarol}},
          {kBobStream, Announcement(kCarol, "", ""), {kCarol}}}},
        {"a message of no channel is refused", {{"", Announcement(kBobStream, kOwn, own), {}}}},
        {"without currentList nothing changes",
         {{kBobStream, Announcement(kBobStream, kOwn, own), {kBobStream}},
          {kBobStream, R"({"message":{"current":""},"streamId":")" + kBobStream + R"(","type":"stream-active-speaker-broadcast"})", {kBobStream}}}},
        {"malformed texts change nothing",
         {{kBobStream, "{", {}},
          {kBobStream, R"({"type":"stream-active-speaker-broadcast","streamId":5,"message":{"current":"","currentList":[]}})", {}},
          {kBobStream, Announcement(kBobStream, kOwn, "1,2"), {}},
          {kBobStream, R"({"type":"other","streamId":")" + kBobStream + R"(","message":{"current":")" + kOwn + R"(","currentList":[]}})", {}}}},
    };
    for (const Case& c : cases) {
        // Every case starts with a fresh adapter, while its steps share one, so that a later step
        // can show what a message takes away or leaves alone.
        Room room;
        VideoQualityAdapter adapter(kOwn, kAdaptation, room.Calls());
        for (const Step& step : c.steps) {
            adapter.OnDataChannelMessage(DataChannelMessage(step.arrivedOn, step.text));
            EXPECT_EQ(adapter.GetObservers(), step.observers) << c.name;
        }
    }
}

TEST(VideoQualityAdapterTest, AdaptationAndCapFollowTheObservers)
{
    Room room;
    VideoQualityAdapter adapter(kOwn, kAdaptation, room.Calls());
    // Alone: 240 lines and the adaptation's cap, given once.
    EXPECT_EQ(adapter.GetAdaptation(), kAdaptation);
    adapter.ConfigureOutboundBitRate(2500000);
    adapter.ConfigureOutboundBitRate(2500000);
    // Two equal requests leave one entry, and it is the adaptation's 786432 rather than the
    // 2500000 asked for. The whole history is compared, so a repeated cap would fail as well.
    EXPECT_EQ(room.caps, std::vector<int>({786432}));
    // Watched: full size and the capture's own bitrate.
    adapter.OnDataChannelMessage(DataChannelMessage(kBobStream, Announcement(kBobStream, kOwn, "")));
    EXPECT_EQ(adapter.GetAdaptation(), VideoQualityAdaptation());
    adapter.ConfigureOutboundBitRate(2500000);
    EXPECT_EQ(room.caps, std::vector<int>({786432, 2500000}));
    // The watching peer's camera goes away: adapted again.
    adapter.OnParticipantRemoved(kBobStream);
    // Bob was the only observer, so removing his stream empties the set without any further
    // announcement from him.
    EXPECT_EQ(adapter.GetAdaptation(), kAdaptation);
    adapter.ConfigureOutboundBitRate(2500000);
    // 786432 is given again although it was given at the start: a cap is held back only if it
    // equals the last one given.
    EXPECT_EQ(room.caps, std::vector<int>({786432, 2500000, 786432}));
}

TEST(VideoQualityAdapterTest, AnnouncesTheShownCamerasOfOthers)
{
    Room room;
    VideoQualityAdapter adapter(kOwn, kAdaptation, room.Calls());
    // Only own and content streams: the set equals the empty start, nothing is sent.
    adapter.UpdateAdaptiveStreams(kOwn, {kBobScreen});
    // The own stream drops out and two cameras remain. Sorted, Bob's ID beginning with 1f comes
    // before Carol's with 2f, so Bob becomes "current" although Carol is the first argument.
    adapter.UpdateAdaptiveStreams(kCarol, {kBobStream, kOwn});
    // The same two cameras the other way round make the same set, so nothing is sent. The next
    // call leaves only a screenshare, which empties the set, and that change is sent: two
    // announcements from four calls.
    adapter.UpdateAdaptiveStreams(kBobStream, {kCarol});
    adapter.UpdateAdaptiveStreams("", {kBobScreen});
    ASSERT_TRUE(WaitFor([&] { return room.Sent().size() == 2; }, 5000));
    // The condition never holds, so this waits its full time and lets an unwanted third
    // announcement turn up before the count is checked again.
    WaitFor([] { return false; }, 100);
    const auto sent = room.Sent();
    ASSERT_EQ(sent.size(), 2u);
    // Members in byte order, "current" the smallest of the list.
    EXPECT_EQ(sent[0], R"({"message":{"current":")" + kBobStream + R"(","currentList":[")" + kBobStream + R"(",")" + kCarol +
                           R"("]},"streamId":")" + kOwn + R"(","type":"stream-active-speaker-broadcast"})");
    // An emptied set is announced with an empty list, not passed over in silence. It is the
    // message that makes a peer drop this sender from its observers, as in the first case of the
    // table above.
    EXPECT_EQ(sent[1], Announcement(kOwn, "", ""));
}

} // namespace
} // namespace Halvoren::Test
