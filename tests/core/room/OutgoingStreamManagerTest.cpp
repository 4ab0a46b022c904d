// The outgoing stream manager's records and captures: which types have a capture, what a start adds
// and an end removes, and the delegate's part in it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "capture/StreamSettings.h"
#include "core/room/stream/RoomDelegateForStreams.h"
#include "room/OutgoingStreamManager.h"
#include "support/GeneratedCapture.h"
#include "support/LogTail.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"

namespace Halvoren::Test {
namespace {

// Settings that report any stream type.
class TypedSettings : public CopyableStreamSettings<TypedSettings> {
public:
    explicit TypedSettings(StreamType type) : type(type) {}
    BasicStreamSettings GetBasicSettings() const override
    {
        BasicStreamSettings basic;
        basic.type = type;
        return basic;
    }
    std::string GetSourceName() const override { return "typed"; }
    StreamType type;
};

// A delegate that hands previews back and can call into the manager from its answers.
class PreviewDelegate : public RoomDelegateForStreams {
public:
    AudioLevelsCallback GetAudioLevelsCallback(const std::string&) override
    {
        return [this](const std::vector<double>&, double, double) { ++levelReports; };
    }
    bool IsStreamOwnedByUser(const StreamIdentifier& identifier) override
    {
        if (manager)
            manager->GetStreamsWithTypes({StreamType::Participant}); // calls back into the manager
        return identifier.ownerID == "me";
    }
    std::string GetDisplayNameOfStreamOwner(const std::string&) override { return ownerName; }

    OutgoingStreamManager* manager = nullptr;
    std::string ownerName = "Tester";
    std::atomic<int> levelReports {0};
};

class OutgoingStreams : public testing::Test {
protected:
    void SetUp() override
    {
        delegate->manager = &manager;
        manager.Init(delegate);
    }
    void TearDown() override { manager.EndAllCaptures(); }
    void UseGeneratedCaptures() { manager.SetCaptureFactory(GeneratedCapture::Factory(64, 48)); }
    std::vector<std::string> Events()
    {
        QCoreApplication::processEvents();
        return delegate->Events();
    }

    std::shared_ptr<PreviewDelegate> delegate = std::make_shared<PreviewDelegate>();
    OutgoingStreamManager manager;
};

TEST_F(OutgoingStreams, EachTypeGetsItsCaptureOrAClearRefusal)
{
    LogTail log;
    struct Case {
        StreamType type;
        bool settingsKept;
        bool started;
        bool logged; // a type whose capture is not in this build says so
        bool made = false; // its capture exists, though it could not start (no card here)
    };
    const std::vector<Case> cases = {
        {StreamType::Content, false, false, false},     {StreamType::AppleTV, false, false, false},
        {StreamType::Dummy, false, false, false},       {StreamType::KLT, false, false, false},
        {StreamType::RecordingAgent, false, false, false}, {StreamType::DeckLink, true, false, false, true},
        {StreamType::OVL, true, false, true},           {StreamType::NDI, true, false, true},
        {StreamType::Screenshare, true, false, true},   {StreamType::RemoteApp, true, false, true},
    };
    for (const auto& c : cases) {
        const std::string id = "stream-" + std::to_string(int(c.type));
        EXPECT_EQ(manager.ApplyStreamSettings(id, TypedSettings(c.type)), c.settingsKept) << id;
        // Refused settings still leave a record under the ID.
        ASSERT_TRUE(manager.GetStream(id)) << id;
        EXPECT_EQ(manager.StartCapture(id, false), c.started) << id;
        EXPECT_EQ(manager.GetCapture(id) != nullptr, c.made) << id;
        EXPECT_EQ(log.Contains("No capture for " + StreamUtils::GetStreamTypeName(c.type) + " streams in this build: " + id),
                  c.logged)
            << id;
    }
    EXPECT_FALSE(manager.StartCapture("no-record", false));
}

TEST_F(OutgoingStreams, StartAddsPreviewsAndAMeterEndRemovesThemAndTellsTheDelegate)
{
    UseGeneratedCaptures();
    const std::string id = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    ASSERT_TRUE(manager.StartCapture(id, TypedSettings(StreamType::Participant), false));
    const auto capture = manager.GetCapture(id);
    ASSERT_TRUE(capture);
    EXPECT_EQ(manager.GetStreamSettings(id), capture->GetStreamSettings());
    capture->SetAudioPlaybackEnabled(true); // the local monitor, which the sample preview hears
    EXPECT_TRUE(WaitFor([&] { return delegate->LastFrame() && delegate->sampleBlocks > 0 && delegate->levelReports > 0; }))
        << (delegate->LastFrame() != nullptr) << " " << delegate->sampleBlocks << " " << delegate->levelReports;

    // A second start of a running camera keeps its capture and adds no second set of previews.
    ASSERT_TRUE(manager.StartCapture(id, false));
    EXPECT_EQ(manager.GetCapture(id), capture);

    const auto subscriber = manager.SubscribeToAudioMeter(id, [](const std::vector<double>&, double, double) {});
    EXPECT_EQ(subscriber.size(), 36u);
    EXPECT_EQ(subscriber[8], '-');
    EXPECT_TRUE(manager.SubscribeToAudioMeter("no-record", [](const std::vector<double>&, double, double) {}).empty());

    manager.EndCapture(id, true);
    EXPECT_FALSE(manager.GetStream(id));
    const auto events = Events();
    const std::vector<std::string> expectedTail = {"OnStreamStopped:" + id, "RemoveStream:" + id};
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()), expectedTail);

    // Nothing reaches the delegate from the ended capture any more.
    const auto frames = delegate->LastFrame();
    const int blocks = delegate->sampleBlocks;
    QTest::qWait(100);
    EXPECT_EQ(delegate->LastFrame(), frames);
    EXPECT_EQ(delegate->sampleBlocks, blocks);
}

TEST_F(OutgoingStreams, ASettingsOnlyRecordOutlivesItsEndAndNobodyIsTold)
{
    manager.ApplyStreamSettings("settings-only", TypedSettings(StreamType::Screenshare));
    manager.EndCapture("settings-only", true);
    manager.EndCapture("no-record", true);
    ASSERT_TRUE(manager.GetStream("settings-only"));
    EXPECT_TRUE(manager.GetStreamSettings("settings-only"));
    EXPECT_EQ(manager.GetStreamsWithTypes({StreamType::Screenshare}).size(), 1u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(OutgoingStreams, TheDelegateMayCallBackWhileCapturesAreLookedAt)
{
    UseGeneratedCaptures();
    ASSERT_TRUE(manager.StartCapture("0a0a0a0a-0000-4000-8000-00000000000a|me", TypedSettings(StreamType::Participant), false));
    // Finishing at all is the point: the delegate's answer calls the manager again.
    EXPECT_TRUE(manager.IsStreamTypeBeingCaptured(StreamType::Participant, DAMIntegrationType::Box));
    EXPECT_FALSE(manager.IsStreamTypeBeingCaptured(StreamType::Screenshare, DAMIntegrationType::Box));
}

TEST_F(OutgoingStreams, AnnouncedStreamsAndPlaceholders)
{
    UseGeneratedCaptures();
    const std::string camera = "0a0a0a0a-0000-4000-8000-00000000000a|me";
    ASSERT_TRUE(manager.StartCapture(camera, TypedSettings(StreamType::Participant), false));
    manager.AddOutgoingStream(camera);
    manager.AddOutgoingStream("dummy|0b0b0b0b-0000-4000-8000-00000000000b|me");
    manager.AddOutgoingStream("screenshare|0c0c0c0c-0000-4000-8000-00000000000c|me");
    const auto events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "AddOutgoingStream:" + camera), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("AddDummyStream:", 0) == 0; }),
              1);
    EXPECT_EQ(events.size(), 2u);

    LogTail log;
    delegate->ownerName.clear();
    manager.AddOutgoingStream(camera);
    EXPECT_TRUE(log.Contains("No display name found for " + camera));
}

} // namespace
} // namespace Halvoren::Test
