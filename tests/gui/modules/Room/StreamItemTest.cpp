// A stream item: names and initials, frame hand-over (only the very same buffer is a repeat), the
// no-frame check on an injected clock, the media switches of a local stream and its video block, and
// the two moderation actions, which need their rights.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "gui/modules/Room/TestRoom.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "capture/device/DeviceCapture.h"
#include "support/TestCapture.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Right = Backend::BackendPermission;

namespace {

// Tests a stream item inside a TestRoom, both incoming items that get their frames from the room
// and outgoing ones that drive a local capture. Inputs go in through the room, the item or the
// capture, and the results are read from the item's getters, its Qt signals, the capture's
// switches or the lists of kicked and muted streams. The fixture makes a new room for each test.
// Several tests count signals, so there the moment at which a spy is created decides what is
// counted.
class StreamItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Set before the room exists, because the frame test below looks for lines in the log.
        Logger::SetFileLogLevel(Logger::Debug);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
    }
    std::shared_ptr<TestRoom> room;
};

TEST_F(StreamItemTest, SourceNamesAndInitials)
{
    // The name is cut at the first " | ": "Alice | Screen 1" gives the rest, then the owner, both
    // in capitals, and "A | B | C" gives "B | C - A". A name without the separator stays as it is.
    // Initials are the first characters of the first two words parted by spaces, so the bar counts
    // as a word in "A|", and the trailing space in "Ada " adds none.
    struct Case {
        std::string name;
        const char* sourceName;
        const char* initials;
    };
    const std::vector<Case> cases{
        {"Alice | Screen 1", "SCREEN 1 - ALICE", "A|"},
        {"A | B | C", "B | C - A", "A|"},
        {"ada lovelace", "ada lovelace", "AL"},
        {"Ada", "Ada", "A"},
        {"Ada ", "Ada ", "A"},
        // whole characters, not the bytes of their UTF-8 text
        {"Émile Zola", "Émile Zola", "ÉZ"},
        {"émile øster", "émile øster", "ÉØ"},
        {"李 小龍", "李 小龍", "李小"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The running number gives each case its own stream ID, so no case meets the item of an
        // earlier one.
        const auto item = room->AddIncoming(ParticipantId("user" + std::to_string(n++)), c.name);
        EXPECT_EQ(item->GetSourceName().toStdString(), c.sourceName) << c.name;
        EXPECT_EQ(item->GetUserNameInitials().toStdString(), c.initials) << c.name;
    }
    const auto item = room->AddIncoming(ScreenshareId("s", "alice"), "Alice | Screen 1");
    // Were the source name worked out again, it would now be "CAMERA - BOB".
    item->SetName("Bob | Camera");
    EXPECT_EQ(item->GetSourceName(), "SCREEN 1 - ALICE") << "a source name, once set, stays";
    item->SetName("");
    EXPECT_EQ(item->GetUserNameInitials(), "");
}

// A camera-and-microphone capture with no devices of its own: Init alone changes its choice.
class ChoiceOnlyDeviceCapture : public Stream::DeviceCaptureInterface {
public:
    // The overrides from here on only make the class concrete. The test calls nothing but Init,
    // whose inherited code is what has to notice the changed choice.
    std::optional<std::string> GetVideoDeviceName() const override { return std::nullopt; }
    std::optional<std::string> GetAudioDeviceName() const override { return std::nullopt; }
    void StartMetadataNotifier(const std::function<void(DeviceMetadata)>&) override {}
    void StopMetadataNotifier() override {}
    void SetExportNextFrame() override {}
    void SetExportFrameFileName(const std::string&) override {}
};

TEST_F(StreamItemTest, ADeviceChosenOrSetToNoneChangesTheItemsSource)
{
    const auto capture = std::make_shared<ChoiceOnlyDeviceCapture>();
    DeviceStreamSettings settings;
    settings.deviceKind = 1;
    settings.video.sourceID = 0;
    settings.audio.sourceID = 0;
    // The first choice is made before the item and the spies exist, so the counts below cover
    // later changes only.
    capture->Init(settings, false);
    const auto item = StreamItem::CreateOutgoing(room, ParticipantId("me"), "Me", capture);
    ASSERT_TRUE(item->HasVideoSource());
    QSignalSpy video(item.get(), &StreamItem::HasVideoSourceChanged);
    QSignalSpy audio(item.get(), &StreamItem::HasAudioSourceChanged);

    settings.video.sourceID = -1; // "No camera"
    // Only the video source differs from the previous settings, and only the video signal may
    // fire.
    capture->Init(settings, false);
    EXPECT_EQ(video.count(), 1);
    EXPECT_EQ(audio.count(), 0);
    EXPECT_FALSE(item->HasVideoSource());

    // Both choices change in a single Init: video comes back, which brings its count to 2, and
    // audio goes, which brings its count to 1.
    settings.video.sourceID = 0;
    settings.audio.sourceID = -1;
    capture->Init(settings, false);
    EXPECT_EQ(video.count(), 2);
    EXPECT_EQ(audio.count(), 1);
    EXPECT_TRUE(item->HasVideoSource());
    EXPECT_FALSE(item->HasAudioSource());
}

TEST_F(StreamItemTest, OnlyTheSameBufferIsARepeat)
{
    const auto item = room->AddIncoming(ParticipantId("alice"), "Alice");
    QSignalSpy frames(item.get(), &StreamItem::CurrentFrameChanged);
    LogTail log;
    // The same pointer is handed over twice and counts once. The two later frames are new buffers
    // and bring the count to 3, although the first of them has the same size and format as the
    // buffer before it.
    const auto first = std::make_shared<TestFrame>(64, 36, kPixelFormatYUV16_422);
    room->HandleVideoFrame(item->GetKey(), first);
    room->HandleVideoFrame(item->GetKey(), first);
    EXPECT_EQ(frames.count(), 1);
    // A source without timestamps gives every frame 0: each is still a new picture.
    room->HandleVideoFrame(item->GetKey(), std::make_shared<TestFrame>(64, 36, kPixelFormatYUV16_422));
    room->HandleVideoFrame(item->GetKey(), std::make_shared<TestFrame>(128, 72, kPixelFormatYUV16_422));
    EXPECT_EQ(frames.count(), 3);
    EXPECT_EQ(item->GetSourceSize(), QSize(128, 72));
    EXPECT_EQ(item->GetSourceFrameBufferType(), kPixelFormatYUV16_422);
    EXPECT_TRUE(item->IsSourceReceivingFrames());
    // A key that no item has: the frame is dropped and alice's count stays at 3.
    room->HandleVideoFrame("unknown", first);
    EXPECT_EQ(frames.count(), 3);
    // Three pictures were accepted but the line appears once, since it marks the start of
    // reception and not a frame.
    EXPECT_EQ(CountLogLines("Started receiving video frames (" + item->GetKey() + ")"), 1);
    EXPECT_TRUE(log.Contains("Video pixel format: 10-bit 4:2:2"));
}

TEST_F(StreamItemTest, NoFrameCheckAfterFiveSeconds)
{
    // The clock counts in microseconds, and the lambda below reads this variable by reference, so
    // adding to it moves the time for both items.
    int64_t now = 1'000'000'000;
    const auto participant = room->AddIncoming(ParticipantId("alice"), "Alice");
    const auto content = room->AddIncoming(ScreenshareId("s", "alice"), "Alice | Screen");
    for (const auto& item : {participant, content}) {
        // The clock goes in before the frame, so that the frame's arrival and the later checks are
        // measured on the same time.
        item->SetClockForTesting([&now] { return now; });
        item->SetCurrentFrame(std::make_shared<TestFrame>(64, 36, kPixelFormatYUV8_420));
    }
    // Created after the first frame was set, so the single signal expected below is the one that
    // takes the picture away.
    QSignalSpy participantFrames(participant.get(), &StreamItem::CurrentFrameChanged);
    // The check compares whole milliseconds: 5,000,999 microseconds are 5000 ms and still within
    // the limit, while one microsecond more makes 5001 ms and ends the reception.
    now += 5'000'999; // 5000 whole milliseconds
    participant->CheckForFrames();
    content->CheckForFrames();
    EXPECT_TRUE(participant->IsSourceReceivingFrames());
    now += 1;
    participant->CheckForFrames();
    content->CheckForFrames();
    EXPECT_FALSE(participant->IsSourceReceivingFrames());
    EXPECT_FALSE(content->IsSourceReceivingFrames());
    // A participant falls back to its initials; content keeps its last picture.
    ASSERT_EQ(participantFrames.count(), 1);
    // The signal carries the new frame as its first argument, here null, so a listener learns from
    // the signal itself that there is no picture.
    EXPECT_EQ(participantFrames[0][0].value<std::shared_ptr<VideoFrameBuffer>>(), nullptr);
    EXPECT_EQ(participant->GetSourceSize(), QSize(0, 0));
    EXPECT_NE(content->GetCurrentFrame(), nullptr);
    EXPECT_EQ(content->GetSourceSize(), QSize(64, 36));
}

TEST_F(StreamItemTest, ALocalStreamsSwitchesReachItsCapture)
{
    // The user's camera is switched for everyone; another local source (a device) only stops being
    // drawn here.
    struct Case {
        const char* name;
        int deviceKind;
        // With the display off, exactly one of the two switches goes off: capture for the camera,
        // so render stays on, and render for the device, so capture stays on.
        bool captureOnAfterDisplayOff;
        bool renderOnAfterDisplayOff;
    };
    for (const Case& c : {Case{"camera", 1, false, true}, Case{"device", 0, true, false}}) {
        const auto capture = std::make_shared<TestCapture>(std::weak_ptr<CaptureRoomDelegate>{}, c.deviceKind);
        const auto item = StreamItem::CreateOutgoing(room, ParticipantId(c.name), c.name, capture);
        EXPECT_EQ(item->IsLocalParticipant(), c.deviceKind == 1) << c.name;
        item->SetVideoDisplayEnabled(false);
        EXPECT_EQ(capture->IsVideoCaptureEnabled(true), c.captureOnAfterDisplayOff) << c.name;
        EXPECT_EQ(capture->IsVideoRenderEnabled(), c.renderOnAfterDisplayOff) << c.name;
        EXPECT_FALSE(item->IsVideoDisplayEnabled()) << c.name;

        // The volume set on the item lands in the capture, and the mixed state follows from it:
        // 0.5 counts as mixed, 0 does not.
        item->SetPlaybackVolume(0.5f);
        EXPECT_EQ(capture->GetPlaybackVolume(), 0.5f) << c.name;
        EXPECT_TRUE(item->IsLocalSoundMixed()) << c.name;
        item->SetPlaybackVolume(0.0f);
        EXPECT_FALSE(item->IsLocalSoundMixed()) << c.name << ": silence is not a mix";
    }

    // Without its capture a local stream has nothing to switch and reports everything off.
    const auto bare = StreamItem::CreateOutgoing(room, ParticipantId("bare"), "Bare", nullptr);
    // Both switches are asked to go on and still read off, as there is no capture to hold the
    // state. The source getters answer true all the same, so having a source and having it
    // switched on are separate questions.
    bare->SetVideoCaptureEnabled(true);
    bare->SetVideoRenderEnabled(true);
    EXPECT_FALSE(bare->IsVideoCaptureEnabled(false));
    EXPECT_FALSE(bare->IsVideoRenderEnabled());
    EXPECT_FALSE(bare->IsAudioCaptureEnabled(false));
    EXPECT_TRUE(bare->HasVideoSource());
    EXPECT_TRUE(bare->HasAudioSource());
    EXPECT_EQ(bare->GetPlaybackVolume(), 0.0f);
    EXPECT_FALSE(bare->IsLocalSoundMixed());
}

TEST_F(StreamItemTest, ABlockedStreamIsNotDrawnAndTheNewestRenderRequestWinsAfterwards)
{
    // The render request made while blocked, and what the capture renders once the block ends.
    for (const bool request : {false, true}) {
        const auto capture = std::make_shared<TestCapture>(std::weak_ptr<CaptureRoomDelegate>{}, 0);
        const auto item = StreamItem::CreateOutgoing(room, ScreenshareId("s", "me"), "Me | Screen", capture);
        ASSERT_TRUE(item->IsVideoRenderEnabled());
        // The block acts on the capture itself, not just on what the item reports.
        item->SetStreamBlocked(true);
        EXPECT_TRUE(item->IsStreamBlocked());
        EXPECT_FALSE(item->IsVideoRenderEnabled());
        EXPECT_FALSE(capture->IsVideoRenderEnabled()) << "the block stops the drawing itself";
        // Two opposite requests are made during the block, so the result cannot come from the
        // first. For request = true they are off, then on, and the capture has to render once the
        // block ends.
        item->SetVideoRenderEnabled(!request);
        item->SetVideoRenderEnabled(request);
        EXPECT_FALSE(capture->IsVideoRenderEnabled()) << "requests wait for the end of the block";
        item->SetStreamBlocked(false);
        EXPECT_EQ(capture->IsVideoRenderEnabled(), request);
        EXPECT_EQ(item->IsVideoRenderEnabled(), request);
    }
}

TEST_F(StreamItemTest, RemovingAndMutingForEveryoneNeedTheirRights)
{
    const auto item = room->AddIncoming(ParticipantId("alice"), "Alice");
    // No access has been set on this room yet, and that state has to refuse both actions too.
    item->removeFromRoom();
    item->muteForAll();
    EXPECT_TRUE(room->kicked.empty());
    EXPECT_TRUE(room->muted.empty());
    // Kick alone: the removal goes through and the mute is still refused, so neither right stands
    // in for the other.
    room->SetRoomAccess(MakeAccess({}, {Right::Kick}));
    item->removeFromRoom();
    item->muteForAll();
    EXPECT_EQ(room->kicked, std::vector<std::string>{item->GetKey()});
    EXPECT_TRUE(room->muted.empty());
    // This replaces the access rather than adding to it, so muting works here with MuteAll alone.
    room->SetRoomAccess(MakeAccess({}, {Right::MuteAll}));
    item->muteForAll();
    EXPECT_EQ(room->muted, std::vector<std::string>{item->GetKey()});
}

TEST_F(StreamItemTest, PinnedStateLivesInTheViewerOrder)
{
    const auto item = room->AddIncoming(ParticipantId("alice"), "Alice");
    QSignalSpy pinned(item.get(), &StreamItem::IsPinnedChanged);
    item->SetPinned(true);
    EXPECT_TRUE(item->IsPinned());
    EXPECT_EQ(pinned.count(), 1);
}

// The stage announces its speaker every second, mostly the same one again; a tile is told only
// when its own state changes (each notice redraws the window).
TEST_F(StreamItemTest, ATileHearsOnlyOfChangesToItsOwnSpeakerState)
{
    const auto alice = room->AddIncoming(ParticipantId("alice"), "Alice");
    const auto bob = room->AddIncoming(ParticipantId("bob"), "Bob");
    QSignalSpy aliceTold(alice.get(), &StreamItem::IsActiveSpeakerChanged);
    QSignalSpy bobTold(bob.get(), &StreamItem::IsActiveSpeakerChanged);
    struct Step {
        std::string speaker;
        // Running totals, not the notices of one step. When the speaker passes from alice to bob,
        // alice goes from 1 to 2 and bob from 0 to 1, as one stops and the other starts; the
        // repeated step adds nothing.
        int aliceNotices;
        int bobNotices;
    };
    // Counts so far, after each announcement.
    const std::vector<Step> steps{
        {"", 0, 0},
        {alice->GetKey(), 1, 0},
        {alice->GetKey(), 1, 0},
        {bob->GetKey(), 2, 1},
        {bob->GetKey(), 2, 1},
        {"", 2, 2},
        {"", 2, 2},
    };
    std::string previous;
    for (const auto& step : steps) {
        // The room's field is set before the signal goes out, so code that asks the room while
        // handling it finds the same speaker as in the signal's arguments.
        room->activeSpeaker = step.speaker;
        Q_EMIT room->ActiveSpeakerChanged(step.speaker, previous);
        previous = step.speaker;
        EXPECT_EQ(aliceTold.count(), step.aliceNotices) << "speaker '" << step.speaker << "'";
        EXPECT_EQ(bobTold.count(), step.bobNotices) << "speaker '" << step.speaker << "'";
        EXPECT_EQ(alice->IsActiveSpeaker(), step.speaker == alice->GetKey());
    }
}

} // namespace
