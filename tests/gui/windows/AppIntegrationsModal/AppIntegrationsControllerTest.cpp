// The integration window's streams: what a start publishes for each chosen kind, what the room's
// refusals leave running, what a stop stops, and how the choice follows the video cards present.
// The room's side is recorded; the live room is real, the cards those of the loopback card driver.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <set>

#include "capture/StreamSettings.h"
#include "capture/decklink/DeckLinkManager.h"
#include "modules/StreamModals/DeckLink/DeckLinkSettingsController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "support/LogTail.h"
#include "support/WaitFor.h"
#include "support/videocard/LoopbackCards.h"
#include "windows/AppIntegrationsModal/AppIntegrationsController.h"
#include "windows/AppIntegrationsModal/AppIntegrationsStreams.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace {

using Halvoren::StreamType;

// The room as the controller sees it: each start gets an identifier, captures follow starts and stops.
class RecordingStreams : public AppIntegrationsStreams {
public:
    // Kinds the room turns down; left empty, every start is allowed.
    std::set<StreamType> refused;
    // Calls in order, each with the kind's enum value, so a test compares the exact sequence and
    // not just the outcome.
    std::vector<std::string> calls;
    // Live streams by identifier, the source for IsStreamTypeBeingCaptured. A test may also insert
    // here directly to pretend that a stream runs.
    std::map<std::string, StreamType> running;
    Halvoren::ScreenshareSettings lastShare;

    bool IsStreamStartAllowed(StreamType type) override { return !refused.count(type); }
    std::string StartOutgoingStream(const Halvoren::StreamSettings& settings) override
    {
        const StreamType type = settings.GetBasicSettings().type;
        // The pointer cast yields null for other kinds, so a card started after the share leaves
        // the share's settings in place. They are copied to be read once the call has returned.
        if (const auto* share = dynamic_cast<const Halvoren::ScreenshareSettings*>(&settings))
            lastShare = *share;
        // Identifiers run s1, s2 and so on; stops do not lower the counter, so none is reused.
        const std::string id = "s" + std::to_string(++count);
        calls.push_back("start " + std::to_string(int(type)));
        running[id] = type;
        return id;
    }
    void StopOutgoingStream(const std::string& id) override
    {
        // The kind must be read before the entry is erased, since the caller passes only the
        // identifier.
        calls.push_back("stop " + std::to_string(int(running[id])));
        running.erase(id);
    }
    void StopAllStreamsOfType(StreamType type) override
    {
        // Recorded even when nothing of the kind runs, which the stop cases depend on: they start
        // nothing first.
        calls.push_back("stop all " + std::to_string(int(type)));
        std::erase_if(running, [type](const auto& entry) { return entry.second == type; });
    }
    bool IsStreamTypeBeingCaptured(StreamType type) override
    {
        return std::any_of(running.begin(), running.end(), [type](const auto& e) { return e.second == type; });
    }
    // Adds nothing to the running streams: opening the modal is not a start.
    void ShowNDIModal() override { calls.push_back("ndi modal"); }
    bool HasSourcePreviewForDevice(int deviceId) override { return previewed.count(deviceId) != 0; }
    std::set<int> previewed;
    int count = 0;
};

class AppIntegrationsControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here keeps the test body from running, so the pointers set below are
        // not used while null.
        ASSERT_TRUE(Halvoren::Test::StartLoopbackCards());
        room = LiveRoom::Create();
        settings = new DeckLinkSettingsController(&area);
        // Neither the controller's constructor nor Init is handed the settings object. The two
        // share only the parent item and this name, so both are in place before the controller is
        // made.
        settings->setObjectName(QStringLiteral("deckLinkSettingsController"));
        controller = new AppIntegrationsController(&area);
        auto owned = std::make_unique<RecordingStreams>();
        // The plain pointer is taken before ownership moves into the controller, and is good only
        // while the controller keeps the recorder.
        streams = owned.get();
        controller->Init(room->GetRoomDialogs(), 4242, AppIntegrationType::AutodeskFlame, std::move(owned));
    }
    // The loopback driver is shared between tests, so cards left in it would change the next
    // test's starting choice.
    void TearDown() override { Halvoren::Test::LoopbackCards()->Reset(); }
    // Waits for the card list to reach the controller.
    bool AddCard(const std::string& name)
    {
        Halvoren::Loopback::CardSpec spec;
        spec.name = name;
        // Read before the change: taken afterwards, the size might already include the new card
        // and the wait could not succeed.
        const qsizetype before = settings->GetDeviceList().size();
        Halvoren::Test::LoopbackCards()->AddCard(spec);
        return Halvoren::Test::WaitFor([&] { return settings->GetDeviceList().size() > before; });
    }
    bool RemoveCard(int index)
    {
        const qsizetype before = settings->GetDeviceList().size();
        // The index is the driver's own, neither a device id nor a place in the list.
        Halvoren::Test::LoopbackCards()->RemoveCard(index);
        return Halvoren::Test::WaitFor([&] { return settings->GetDeviceList().size() < before; });
    }
    // Parent of both controllers, which is why they are never deleted by hand. As the first member
    // it is destroyed last, after the fixture has let go of the room.
    QQuickItem area;
    std::shared_ptr<LiveRoom> room;
    DeckLinkSettingsController* settings = nullptr;
    AppIntegrationsController* controller = nullptr;
    RecordingStreams* streams = nullptr;
};

struct StartCase {
    const char* name;
    StreamType selected;
    std::set<StreamType> refused;
    std::vector<std::string> calls;
    bool shareRunsAfter;
    // An empty string skips the log check.
    const char* logged;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class AppIntegrationsStart : public AppIntegrationsControllerTest, public testing::WithParamInterface<StartCase> {};

TEST_P(AppIntegrationsStart, PublishesWhatTheRoomAllows)
{
    const StartCase& c = GetParam();
    if (c.selected == StreamType::DeckLink) {
        ASSERT_TRUE(AddCard("Card One"));
    }
    // A present card is chosen by itself, and without one the window share is. The NDI case
    // therefore also begins at Screenshare and is switched below.
    ASSERT_EQ(controller->GetSelectedStreamType(), c.selected == StreamType::DeckLink ? StreamType::DeckLink
                                                                                     : StreamType::Screenshare);
    controller->SetSelectedStreamType(c.selected);
    streams->refused = c.refused;
    Halvoren::Test::LogTail log;
    controller->startStream();
    EXPECT_EQ(streams->calls, c.calls);
    EXPECT_EQ(controller->IsCapturingScreenShare(), c.shareRunsAfter);
    if (*c.logged) {
        EXPECT_TRUE(log.Contains(c.logged)) << log.Text();
    }
}

// The numbers are enum values: 14 the window share, 4 DeckLink, 11 NDI in the stop cases. When the
// card is refused, the share has already started as s1, and the single "stop 14" shows that it is
// stopped by identifier and not with all shares.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AppIntegrationsStart,
    testing::Values(
        StartCase{"WindowShare", StreamType::Screenshare, {}, {"start 14"}, true, ""},
        StartCase{"WindowShareRefused", StreamType::Screenshare, {StreamType::Screenshare}, {}, false,
                  "Attempt to start window share disallowed"},
        StartCase{"ShareAndCard", StreamType::DeckLink, {}, {"start 14", "start 4"}, true, ""},
        // The card refused: the share just started goes too, and the button does not read "Stop stream".
        StartCase{"CardRefusedStopsTheShare", StreamType::DeckLink, {StreamType::DeckLink},
                  {"start 14", "stop 14"}, false, "Attempt to start stream disallowed"},
        StartCase{"ShareThenNetworkSourceModal", StreamType::NDI, {}, {"start 14", "ndi modal"}, true, ""}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST_F(AppIntegrationsControllerTest, TheWindowShareIsTheApplicationsWindowAt1080Lines)
{
    // No card was added, so the untouched default choice is what starts.
    controller->startStream();
    const Halvoren::ScreenshareSettings& share = streams->lastShare;
    EXPECT_EQ(share.GetSourceName(), "Window: 4242");
    EXPECT_EQ(share.params.video.resolution, Halvoren::k1080p);
    EXPECT_EQ(share.params.video.frameRate, 30.0);
    EXPECT_EQ(share.params.audio.sourceID, -1);
    EXPECT_EQ(share.params.minBitRate, 1000000);
    // The upper limit is 2 x 1024 x 1024, whereas the lower one is a decimal million; a round
    // 2000000 would fail here.
    EXPECT_EQ(share.params.maxBitRate, 2097152);
}

struct StopCase {
    StreamType selected;
    std::vector<std::string> calls;
};

class AppIntegrationsStop : public AppIntegrationsControllerTest, public testing::WithParamInterface<StopCase> {};

TEST_P(AppIntegrationsStop, StopsTheShareAndTheChosenKind)
{
    controller->SetSelectedStreamType(GetParam().selected);
    // Nothing was started, so the calls show that a stop does not first ask what is running.
    controller->stopStream();
    EXPECT_EQ(streams->calls, GetParam().calls);
}

// With the share itself chosen, one call is expected, not the same kind stopped twice.
INSTANTIATE_TEST_SUITE_P(Kinds, AppIntegrationsStop,
                         testing::Values(StopCase{StreamType::Screenshare, {"stop all 14"}},
                                         StopCase{StreamType::DeckLink, {"stop all 14", "stop all 4"}},
                                         StopCase{StreamType::NDI, {"stop all 14", "stop all 11"}}));

TEST_F(AppIntegrationsControllerTest, AVideoCardBecomesTheChoiceWhilePresent)
{
    EXPECT_FALSE(controller->IsDeckLinkAvailable());
    EXPECT_EQ(controller->GetSelectedStreamType(), StreamType::Screenshare);
    QSignalSpy labels(settings, &DeckLinkSettingsController::SettingLabelsChanged);
    ASSERT_TRUE(AddCard("Card One"));
    ASSERT_TRUE(AddCard("Card Two"));
    EXPECT_TRUE(controller->IsDeckLinkAvailable());
    EXPECT_EQ(controller->GetSelectedStreamType(), StreamType::DeckLink);
    // Read from the list because the test does not set the ids itself. The front is the first
    // card, and adding the second must not have taken the choice from it.
    const int first = settings->GetDeviceList().front()->GetValue();
    EXPECT_EQ(settings->GetDeviceIDSelected(), first);
    EXPECT_EQ(settings->GetDeviceLabel(), "Card One");
    // At least one, as the number of notifications along the way is not part of the contract.
    EXPECT_GE(labels.count(), 1);
    // The chosen card goes: it stays chosen without a name, DeckLink stays.
    ASSERT_TRUE(RemoveCard(0));
    EXPECT_EQ(settings->GetDeviceIDSelected(), first);
    EXPECT_EQ(settings->GetDeviceLabel(), "");
    EXPECT_EQ(controller->GetSelectedStreamType(), StreamType::DeckLink);
    // The user picks the window share; the next change of the card list makes the card the choice again.
    controller->SetSelectedStreamType(StreamType::Screenshare);
    ASSERT_TRUE(AddCard("Card Three"));
    EXPECT_EQ(controller->GetSelectedStreamType(), StreamType::DeckLink);
    // The last cards go: back to the window share.
    ASSERT_TRUE(RemoveCard(1));
    // Driver indexes do not shift: with card 0 gone, the second and third cards are still 1 and 2.
    ASSERT_TRUE(RemoveCard(2));
    EXPECT_FALSE(controller->IsDeckLinkAvailable());
    EXPECT_EQ(controller->GetSelectedStreamType(), StreamType::Screenshare);
}

// "Capturing DeckLink" is the chosen card's own input status, told as the card changes it: not a card
// stream of the room's, not another card, and not a source modal's preview of the chosen card.
TEST_F(AppIntegrationsControllerTest, CapturingDeckLinkIsTheChosenCardCapturingForNoPreview)
{
    ASSERT_TRUE(AddCard("Card One"));
    ASSERT_TRUE(AddCard("Card Two"));
    const int first = settings->GetDeviceList().front()->GetValue();
    const int second = settings->GetDeviceList().back()->GetValue();
    ASSERT_EQ(settings->GetDeviceIDSelected(), first);
    const auto card = [](int id) { return Halvoren::DeckLinkManager::Instance()->GetDeviceFromId(uint64_t(id)); };
    // Both devices are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(card(first) && card(second));
    QSignalSpy changed(controller, &AppIntegrationsController::IsCapturingDeckLinkChanged);

    // A card stream the room counts, while the card itself does not capture.
    streams->running["s-card"] = StreamType::DeckLink;
    // The recorder would report a DeckLink stream as captured at this point, so false shows that
    // the answer does not come from the room.
    EXPECT_FALSE(controller->IsCapturingDeckLink());

    // The card that is not chosen goes first, while the chosen one is idle; the other order could
    // not tell the two apart.
    card(second)->SetInputStatus(Halvoren::DeckLinkInputDeviceStatusCapturing);
    EXPECT_FALSE(controller->IsCapturingDeckLink());
    card(first)->SetInputStatus(Halvoren::DeckLinkInputDeviceStatusCapturing);
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return changed.count() >= 1; }));
    EXPECT_TRUE(controller->IsCapturingDeckLink());

    // The recorder sends no signal for this, so the preview must be asked about at each call.
    streams->previewed.insert(first);
    EXPECT_FALSE(controller->IsCapturingDeckLink());
    streams->previewed.clear();

    // Another card chosen: its changes are told, the first card's no longer.
    settings->SetDeviceIDSelected(second);
    // The second card has been capturing since its status was set above, so this change turns the
    // answer to false although the first card still captures.
    card(second)->SetInputStatus(Halvoren::DeckLinkInputDeviceStatusInitialized);
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return !controller->IsCapturingDeckLink(); }));
    // Lets notifications still on their way arrive before the count is cleared, or they would be
    // blamed on the first card.
    QTest::qWait(100);
    changed.clear();
    card(first)->SetInputStatus(Halvoren::DeckLinkInputDeviceStatusInitialized);
    // A signal that must not come cannot be waited for, so a fixed pause gives a wrong one time to
    // show.
    QTest::qWait(100);
    EXPECT_EQ(changed.count(), 0);
    // Shows that the silence above came from following the newly chosen card, not from following
    // none.
    card(second)->SetInputStatus(Halvoren::DeckLinkInputDeviceStatusCapturing);
    EXPECT_TRUE(Halvoren::Test::WaitFor([&] { return changed.count() >= 1; }));
    EXPECT_TRUE(controller->IsCapturingDeckLink());
}

TEST_F(AppIntegrationsControllerTest, NothingStartsOnceTheRoomIsGone)
{
    // Drops the fixture's hold on the room while the controller lives on.
    room.reset();
    controller->startStream();
    // No kind is refused here, so the empty list is due to the missing room and not to a refusal.
    EXPECT_TRUE(streams->calls.empty());
    EXPECT_TRUE(controller->GetRoomName().isEmpty());
}

} // namespace
