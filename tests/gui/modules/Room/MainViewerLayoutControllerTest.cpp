// The stage's decisions over a room's streams: which stream is shown large and who is the active
// speaker, evaluation by evaluation, as speakers change, streams are popped out, locked, joined by
// content and removed, and as the layout changes; with the stored layout and what each evaluation
// announces.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>

#include "config/Configuration.h"
#include "gui/modules/LiveRoom/HeardLevels.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/Room/MainViewerLayoutController.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// The room holds two publishers and one viewer before the stage is given it. Tests set the levels
// in heard, trigger an evaluation and read the stage's choice. The room and heard are declared
// before the stage and so outlive it, which matters because the speaker query reaches heard
// through the fixture.
class MainViewerLayoutControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        room->SetUserID(UserId("me"));
        room->AddIncoming(alice, "Alice");
        room->AddIncoming(bob, "Bob");
        // The false makes Vera a non-publisher: she can be the loudest and still must not be
        // chosen.
        room->AddIncoming(viewer, "Vera", false);
        // The stage passes the IDs that may not speak and gets the speaker's ID back through the
        // first argument. HeardLevels answers from its levels and keeps the excluded IDs for the
        // table test to inspect.
        stage.SetSpeakerQuery([this](std::string& speaker, const std::vector<std::string>& excluded) {
            return heard(speaker, excluded);
        });
    }

    // The first stream of the room's order that may be on the stage.
    std::string FirstOnStage()
    {
        // Worked out from the room at the time of the check, because removals and pop-outs change
        // which stream comes first. Empty when no stream qualifies.
        for (const auto& item : room->GetStreams()) {
            if (item->IsPublisher() && !item->IsPoppedOut())
                return item->GetKey();
        }
        return {};
    }

    void AddContent(const std::string& id)
    {
        // The room gets the stream before the stage hears of it, so the stage can look it up.
        stage.OnStreamAdded(room->AddIncoming(id, "Screen"));
    }
    void Remove(const std::string& id)
    {
        // The room lets go first, so that a stage looking for a replacement no longer finds the
        // stream that left.
        room->RemoveStream(id);
        stage.OnStreamRemoved(id);
    }

    const std::shared_ptr<TestRoom> room = TestRoom::Create();
    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob"), viewer = ParticipantId("vera");
    const std::string bobsScreen = ScreenshareId("s", "bob"), alicesScreen = ScreenshareId("t", "alice");
    HeardLevels heard;
    MainViewerLayoutController stage;
};

// The rows are one continuous story and cannot be reordered: locks, pop-outs, streams and the held
// speaker carry over from row to row.
TEST_F(MainViewerLayoutControllerTest, TheStageFollowsSpeakersLocksAndLayouts)
{
    stage.SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    stage.Init(room);
    // A marker and no real ID. The stream it stands for depends on the room after the row's
    // action, so it is resolved only when the row is checked.
    const std::string first = "<first on stage>";

    // A row runs its action, replaces the heard levels and makes one evaluation; the remaining
    // fields are the state expected then. An empty string means no speaker, no primary or no lock.
    struct Case {
        const char* name;
        std::function<void()> action;
        std::map<std::string, double> levels;
        std::string speaker;
        std::string primary;
        std::string locked;
        bool activeSpeakerLayout = true;
    } cases[] = {
        {"nobody heard: the first stream", [] {}, {}, "", first, ""},
        {"the louder of two", [] {}, {{alice, 0.2}, {bob, 0.5}}, bob, bob, ""},
        {"silence keeps the primary", [] {}, {}, "", bob, ""},
        {"a louder viewer is passed over", [] {}, {{viewer, 0.9}, {alice, 0.1}}, alice, alice, ""},
        {"a popped-out speaker is passed over, its primary place too",
         [&] { room->GetStream(alice)->SetPoppedOut(true); }, {{alice, 0.9}}, "", bob, ""},
        {"back on the stage, the primary stays", [&] { room->GetStream(alice)->SetPoppedOut(false); }, {}, "", bob,
         ""},
        {"a lock holds the stage and the speaker against a louder stream",
         [&] { stage.LockStreamToActiveSpeaker(alice, true, false); }, {{bob, 0.8}}, "", alice, alice},
        {"the same lock again unlocks", [&] { stage.LockStreamToActiveSpeaker(alice, true, false); }, {{bob, 0.8}},
         bob, bob, ""},
        {"content that joins takes the lock", [&] { AddContent(bobsScreen); }, {{alice, 0.5}}, bob, bobsScreen,
         bobsScreen},
        {"locked content that leaves hands the lock to other content",
         [&] {
             // Content that joins takes the lock, as the row before shows, so bob's screen is
             // locked again explicitly. It must be the locked stream when it is removed, or
             // nothing would be handed over.
             AddContent(alicesScreen);
             stage.LockStreamToActiveSpeaker(bobsScreen, false, false);
             Remove(bobsScreen);
         },
         {{alice, 0.5}}, bob, alicesScreen, alicesScreen},
        {"the last content leaves: the lock matches nothing", [&] { Remove(alicesScreen); }, {{alice, 0.5}}, alice,
         alice, alicesScreen},
        {"the primary leaves: nobody heard gives the first stream", [&] { Remove(alice); }, {}, "", first,
         alicesScreen},
        {"grid: no primary and the lock is dropped", [&] { stage.SetMainViewerLayout(MainViewerLayout::Grid); },
         {{bob, 0.5}}, bob, "", "", false},
        {"grid ignores a lock", [&] { stage.LockStreamToActiveSpeaker(bob, false, true); }, {{bob, 0.5}}, bob, "", "",
         false},
        {"automatic without content: a grid",
         [&] { stage.SetMainViewerLayout(MainViewerLayout::AutoAdjusted); }, {{bob, 0.5}}, bob, "", "", false},
        // Turning into an active-speaker layout outside ActiveSpeaker drops the lock the content took; the
        // first content is staged all the same.
        {"automatic with content: staged", [&] { AddContent(bobsScreen); }, {{bob, 0.5}}, bob, bobsScreen, "",
         true},
        {"automatic, the content popped out: a grid again and no lock",
         [&] { room->GetStream(bobsScreen)->SetPoppedOut(true); }, {{bob, 0.5}}, bob, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action still meets the levels of the row before. While a matching lock holds, the
        // speaker stays as it was: when bob's screen joins, he remains the speaker from the row
        // before although alice is now heard at 0.5. Once the lock matches nothing, alice takes
        // over.
        c.action();
        heard.levels = c.levels;
        stage.UpdateActiveSpeakerState();
        EXPECT_EQ(stage.GetActiveSpeakerID(), c.speaker);
        // Speaker and primary are checked apart because they can differ: after bob was heard at
        // 0.5, silence empties the speaker but leaves him as the primary.
        EXPECT_EQ(stage.GetPrimaryStreamID(), c.primary == first ? FirstOnStage() : c.primary);
        EXPECT_EQ(stage.GetLockedStreamID(), c.locked);
        EXPECT_EQ(stage.IsActiveSpeakerLayout(), c.activeSpeakerLayout);
        // Only streams that may not speak are left out of the core's question.
        for (const auto& id : heard.excluded) {
            const auto item = room->GetStream(id);
            // An excluded ID must still belong to a stream in the room; ending the test here also
            // keeps the next line from dereferencing null.
            ASSERT_TRUE(item);
            EXPECT_TRUE(!item->IsPublisher() || item->IsPoppedOut()) << id;
        }
    }
}

TEST_F(MainViewerLayoutControllerTest, EveryEvaluationAnnouncesBothStreams)
{
    QSignalSpy speakerChanged(&stage, &MainViewerLayoutController::ActiveSpeakerChanged);
    QSignalSpy primaryChanged(&stage, &MainViewerLayoutController::PrimaryStreamChanged);
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(primaryChanged.count(), 0) << "nothing is evaluated before the room is given";

    stage.SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    stage.Init(room);
    heard.levels = {{bob, 0.5}};
    stage.UpdateActiveSpeakerState();
    // The second evaluation hears the same levels, so any further signal comes from evaluating and
    // not from a change.
    stage.UpdateActiveSpeakerState();
    // New first, then the previous; the same speaker again is announced all the same.
    ASSERT_EQ(speakerChanged.count(), 2);
    // The first index picks the signal and the second its argument: both arguments of the repeated
    // announcement are bob.
    EXPECT_EQ(speakerChanged[1][0].value<std::string>(), bob);
    EXPECT_EQ(speakerChanged[1][1].value<std::string>(), bob);
    ASSERT_EQ(primaryChanged.count(), 2);
    EXPECT_EQ(primaryChanged[0][0].value<std::string>(), bob);
    // Nothing was on the stage before the first evaluation, so the previous primary is empty.
    EXPECT_EQ(primaryChanged[0][1].value<std::string>(), "");

    // The user's lock is staged at once, the speaker still the one heard; while it holds, evaluations
    // leave the speaker unannounced.
    speakerChanged.clear();
    primaryChanged.clear();
    // Both signals are expected from this call itself, before the next explicit evaluation. The
    // primary moves from bob to alice, while the speaker announced is still bob.
    stage.LockStreamToActiveSpeaker(alice, true, true);
    ASSERT_EQ(primaryChanged.count(), 1);
    EXPECT_EQ(primaryChanged[0][0].value<std::string>(), alice);
    EXPECT_EQ(primaryChanged[0][1].value<std::string>(), bob);
    ASSERT_EQ(speakerChanged.count(), 1);
    EXPECT_EQ(speakerChanged[0][0].value<std::string>(), bob) << "the chosen stream was not heard";
    EXPECT_EQ(stage.GetActiveSpeakerID(), bob);
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(speakerChanged.count(), 1);
    // The count rises from one to two although alice stays the primary: the lock silences only the
    // speaker's announcement.
    EXPECT_EQ(primaryChanged.count(), 2);

    // Stopped with the session: nothing more is evaluated and the streams are forgotten.
    stage.Stop();
    EXPECT_EQ(stage.GetPrimaryStreamID(), "");
    EXPECT_EQ(stage.GetActiveSpeakerID(), "");
    // The room and the levels are still there, so only the stop can keep this call from
    // evaluating; the primary count stays at two.
    stage.UpdateActiveSpeakerState();
    EXPECT_EQ(primaryChanged.count(), 2);
}

TEST_F(MainViewerLayoutControllerTest, TheLayoutAndCountAreStoredOnChangeOnly)
{
    QSignalSpy layoutChanged(&stage, &MainViewerLayoutController::mainViewerLayoutChanged);
    QSignalSpy countChanged(&stage, &MainViewerLayoutController::maxThumbnailsCountChanged);
    stage.Init(room);
    stage.SetMainViewerLayout(MainViewerLayout::Grid);
    stage.SetMaxThumbnailsCount(16);
    // The fallback of -1 equals neither value set above, so an entry that was not stored fails the
    // check.
    EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1),
              int(MainViewerLayout::Grid));
    EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutMaxThumbnailsCountConfigKey, -1), 16);
    // One signal each also shows that Grid and 16 differ from what the stage held before; a value
    // equal to the current one would announce nothing.
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(countChanged.count(), 1);

    // The same values again: nothing written, nothing announced.
    Configuration::SetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, 7);
    stage.SetMainViewerLayout(MainViewerLayout::Grid);
    stage.SetMaxThumbnailsCount(16);
    EXPECT_EQ(Configuration::GetPropertyInt(Configuration::LayoutThumbnailsModeConfigKey, -1), 7);
    EXPECT_EQ(layoutChanged.count(), 1);
    EXPECT_EQ(countChanged.count(), 1);
}

} // namespace
