// The room's playback services: shared-file playback messages received (well-formed, malformed,
// forged) and sent (exact texts, the volume queue), the editor-input frame time, the asset-library
// integration's account state and the sidecar manager's answers without records; the publisher's
// remote-control choice on an own media file played by the real file capture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <limits>
#include <mutex>

#include "backend/DAMAuthenticationProvider.h"
#include "capture/file/VideoFileCapture.h"
#include "core/capture/file/MediaClips.h"
#include "backend/model/AccountEntities.h"
#include "modules/AssetLibrary/DAMIntegrationService.h"
#include "modules/Playback/DAMSidecarPlaybackManager.h"
#include "modules/Playback/OVLPlaybackManager.h"
#include "modules/Playback/SharedPlaybackManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;

namespace {

// Gives the form in which the messages and the manager's records name a stream, so one string
// serves as key, as `streamId` and, for a participant, as the channel.
std::string Id(StreamType type, const std::string& core, const std::string& owner)
{
    return StreamIdentifier(type, core, owner, {}).ToString(true);
}

// These constants build on one another and are initialised from top to bottom; the two owners have
// to stay above the IDs made from them.
const std::string kAlice = "alice-0000";
const std::string kMallory = "mallory-0000";
const std::string kClip = Id(StreamType::File, "clip", kAlice);
// The two channels differ in their owner alone. That owner is what decides whether a status about
// `kClip` is believed.
const std::string kAliceChannel = Id(StreamType::Participant, "cam", kAlice);
const std::string kMalloryChannel = Id(StreamType::Participant, "cam", kMallory);

// Records what would go over the data channel and which failures the user would see.
class RecordingPlaybackManager : public SharedPlaybackManager {
public:
    // Runs pending events while the object is still whole. Once this body has ended, virtual calls
    // no longer reach the overrides below.
    ~RecordingPlaybackManager() override { QCoreApplication::processEvents(); }
    // Hands out a copy made under the lock, as the volume sender may be adding a text from its own
    // thread.
    std::vector<std::string> Sent()
    {
        std::lock_guard lock(mutex);
        return *log;
    }
    // Shared, so that a test can hold on to the texts after the manager is gone and see what was
    // sent up to its very end.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    // When false, the text is recorded all the same and the manager is told that the sending
    // failed, which makes it call `ShowFailure`.
    bool sendSucceeds = true;
    std::vector<QString> failures;

protected:
    bool SendDataChannelMessage(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        log->push_back(text);
        return sendSucceeds;
    }
    void ShowFailure(int, const QString& message) override { failures.push_back(message); }

private:
    std::mutex mutex;
};

// A snapshot that is not buffering (the shared-file and editor managers never buffer).
SharedPlaybackInfo Info(int64_t progress, int64_t duration, bool paused, double volume, int privileges)
{
    // The values are matched by position: the fixed `false` is the buffering flag between paused
    // and volume.
    return SharedPlaybackInfo{progress, duration, paused, false, volume, privileges};
}

// The status goes in unquoted, so a case can put anything there, a bare 17 as well as an object.
// The stream is `kClip` whatever the channel, so passing Mallory's channel is enough to make a
// forged message.
DataChannelMessage Status(const std::string& channel, const std::string& status)
{
    return DataChannelMessage(channel, R"({"type":"shared-file-playback","streamId":")" + kClip + R"(","status":)"
                                           + status + "}");
}

TEST(SharedPlaybackReceiving, StatusMessagesTable)
{
    const SharedPlaybackInfo fresh = Info(0, 0, true, 0.75, 0);
    // Differs from a new record in progress, duration, volume and privileges, and from the neutral
    // values in paused as well, so a refused message can be told from one that resets the record.
    const SharedPlaybackInfo full = Info(1500, 60000, true, 0.5, 1);
    struct Case {
        const char* name;
        DataChannelMessage message;
        SharedPlaybackInfo expected; // starting from `full`
    };
    // An accepted status replaces the whole record: a field that is absent becomes neutral and
    // does not keep its old value, so progress 42 alone turns the duration from 60000 to 0. One
    // field of a wrong type or out of range refuses the entire message. Fractions are cut towards
    // zero: 99.9 gives 99 and -0.5 gives 0.
    const std::vector<Case> cases{
        {"a whole status", Status(kAliceChannel, R"({"progress":1500,"duration":60000,"isPaused":true,"volume":0.5,"privileges":1})"), full},
        {"only progress: the rest neutral", Status(kAliceChannel, R"({"progress":42})"), Info(42, 0, false, 1.0, 0)},
        {"not an object", Status(kAliceChannel, "17"), Info(0, 0, false, 1.0, 0)},
        {"fractions truncate", Status(kAliceChannel, R"({"progress":99.9,"duration":-0.5})"), Info(99, 0, false, 1.0, 0)},
        {"neither action nor status", DataChannelMessage(kAliceChannel, R"({"type":"shared-file-playback","streamId":")" + kClip + "\"}"), full},
        // Refused: the record stays as it was.
        {"from another participant's channel", Status(kMalloryChannel, R"({"progress":7})"), full},
        {"progress as text", Status(kAliceChannel, R"({"progress":"7"})"), full},
        {"progress beyond 64 bits", Status(kAliceChannel, R"({"progress":1e300})"), full},
        {"volume above the scale", Status(kAliceChannel, R"({"volume":5})"), full},
        {"negative volume", Status(kAliceChannel, R"({"volume":-0.1})"), full},
        {"unknown privileges", Status(kAliceChannel, R"({"privileges":7})"), full},
        {"paused as text", Status(kAliceChannel, R"({"isPaused":"yes"})"), full},
        {"not JSON", DataChannelMessage(kAliceChannel, "{\"type\":\"shared-file-playback\""), full},
        {"another type", DataChannelMessage(kAliceChannel, R"({"type":"keep-alive","streamId":")" + kClip + R"(","status":{}})"), full},
        {"stream ID not a text", DataChannelMessage(kAliceChannel, R"({"type":"shared-file-playback","streamId":3,"status":{}})"), full},
    };
    for (const Case& c : cases) {
        // A manager for each case, so that a record changed by one message cannot hide the effect
        // of the next.
        RecordingPlaybackManager manager;
        ASSERT_TRUE(manager.SetUpDataChannelPlaybackInfo(kClip, StreamType::File, StreamDirection::Incoming));
        EXPECT_EQ(manager.GetSharedPlaybackInfo(kClip), fresh) << "a new record";
        // Brings the record to `full` first. Without this step a refused message and one never
        // handled would both leave a new record.
        manager.ProcessDataChannelMessage(Status(kAliceChannel, R"({"progress":1500,"duration":60000,"isPaused":true,"volume":0.5,"privileges":1})"));
        manager.ProcessDataChannelMessage(c.message);
        EXPECT_EQ(manager.GetSharedPlaybackInfo(kClip), c.expected) << c.name;
        EXPECT_TRUE(manager.Sent().empty()) << c.name << ": a received status is never answered";
    }
}

TEST(SharedPlaybackReceiving, RecordsOnlyForFilesAndUrls)
{
    RecordingPlaybackManager manager;
    const std::string url = Id(StreamType::URL, "web", kAlice);
    const std::string camera = Id(StreamType::Participant, "cam", kAlice);
    EXPECT_TRUE(manager.SetUpDataChannelPlaybackInfo(url, StreamType::URL, StreamDirection::Incoming));
    // The second call reports false and makes nothing new, so a caller can tell who created the
    // record.
    EXPECT_FALSE(manager.SetUpDataChannelPlaybackInfo(url, StreamType::URL, StreamDirection::Incoming)) << "one record";
    EXPECT_FALSE(manager.SetUpDataChannelPlaybackInfo(camera, StreamType::Participant, StreamDirection::Incoming));

    // Without the room's list of streams, a message makes no record.
    manager.ProcessDataChannelMessage(Status(kAliceChannel, R"({"progress":5})"));
    EXPECT_FALSE(manager.StreamDataChannelExists(kClip));
    // A message names a file stream of the room without a record: made on the spot, direction from
    // the ID's owner; streams the room does not have get none, however many are named.
    manager.SetRoomStreamLookup([](const std::string& streamId) { return streamId == kClip; });
    // The invented streams belong to Mallory and come over Mallory's own channel, so the sender
    // has a right to speak about them and the room's list alone keeps the records out. Otherwise
    // one participant could make the table grow without end.
    for (int i = 0; i < 1000; ++i) {
        const std::string invented = Id(StreamType::File, "invented-" + std::to_string(i), kMallory);
        manager.ProcessDataChannelMessage(DataChannelMessage(
            kMalloryChannel, R"({"type":"shared-file-playback","streamId":")" + invented + R"(","status":{"progress":5}})"));
        ASSERT_FALSE(manager.StreamDataChannelExists(invented)) << i;
    }
    manager.ProcessDataChannelMessage(Status(kAliceChannel, R"({"progress":5})"));
    ASSERT_TRUE(manager.StreamDataChannelExists(kClip));
    // Nobody passed a direction here: it was worked out from the ID, whose owner is another
    // participant.
    EXPECT_EQ(manager.GetDataChannelPlaybackInfo(kClip)->direction, StreamDirection::Incoming);
    EXPECT_EQ(manager.GetSharedPlaybackInfo(kClip)->progress, 5);
    // A camera's ID is not played.
    manager.ProcessDataChannelMessage(DataChannelMessage(
        kAliceChannel, R"({"type":"shared-file-playback","streamId":")" + camera + R"(","status":{"progress":5}})"));
    EXPECT_FALSE(manager.StreamDataChannelExists(camera));
    // The first removal finds the record and the second finds nothing, which is reported as false
    // and is no error.
    EXPECT_TRUE(manager.RemoveStreamDataChannel(kClip));
    EXPECT_FALSE(manager.RemoveStreamDataChannel(kClip));
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(kClip)) << "neither a record nor an own capture";
}

TEST(SharedPlaybackSending, ActionsOnAnotherParticipantsStream)
{
    RecordingPlaybackManager manager;
    manager.SetUpDataChannelPlaybackInfo(kClip, StreamType::File, StreamDirection::Incoming);
    manager.PlayStream(kClip);
    manager.PauseStream(kClip);
    // A relative seek goes out as it was given, negative value included; nothing is resolved
    // against the known position on the sending side.
    manager.SeekStream(kClip, -1, true);
    // There is no record for this stream, so the call neither sends a text nor shows a failure, as
    // the two checks below confirm.
    manager.PlayStream(Id(StreamType::File, "unknown", kAlice));
    // The JSON library writes an object's keys in alphabetical order, so `type` closes each text
    // and `actionParams` stands between `action` and `streamId`. The comparison is by exact text
    // and relies on that order.
    const std::string tail = R"(","type":"shared-file-playback"})";
    EXPECT_EQ(manager.Sent(), (std::vector<std::string>{
                                  R"({"action":"play","streamId":")" + kClip + tail,
                                  R"({"action":"pause","streamId":")" + kClip + tail,
                                  R"({"action":"seek","actionParams":{"millis":-1,"relative":true},"streamId":")" + kClip + tail}));
    EXPECT_TRUE(manager.failures.empty());

    // Both calls are still tried, and each failure is shown once with the message of its own kind:
    // play shares the general text, seek has another.
    manager.sendSucceeds = false;
    manager.PlayStream(kClip);
    manager.SeekStream(kClip, 10, false);
    EXPECT_EQ(manager.failures,
              (std::vector<QString>{QStringLiteral("Playback instruction failed"), QStringLiteral("Error seeking stream")}));
}

TEST(SharedPlaybackSending, AVolumeDragEndsWithItsLastValue)
{
    // Held by pointer because the manager has to be destroyed in the middle of the test, before
    // the log is judged.
    auto manager = std::make_unique<RecordingPlaybackManager>();
    manager->SetUpDataChannelPlaybackInfo(kClip, StreamType::File, StreamDirection::Incoming);
    // Four values in quick succession stand for a drag. They are set faster than the sender sends,
    // so those in the middle may be dropped, but the last must not be.
    for (const double volume : {0.25, 0.5, 0.625, 0.875}) {
        manager->SetStreamVolume(kClip, volume);
    }
    const std::string last = R"({"action":"setVolume","actionParams":{"volume":0.875},"streamId":")" + kClip
        + R"(","type":"shared-file-playback"})";
    // The sender works on a thread of its own, so the last value is waited for and not expected at
    // once.
    ASSERT_TRUE(WaitFor([&] { const auto sent = manager->Sent(); return !sent.empty() && sent.back() == last; }, 10000));
    // Taken before the manager goes; this second owner keeps the list alive through the reset.
    const auto log = manager->log;
    manager.reset(); // waits for the sender, which has nothing more to send
    // The first value goes at once, the rest waits out the pause and only the latest of it is sent.
    EXPECT_LE(log->size(), 2u);
    // Checked again after the sender has ended: no older value may follow the last one.
    EXPECT_EQ(log->back(), last);
}

// True when at least one text holds the part, wherever it stands, so a test can look for one field
// without spelling out the whole message.
bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// An own media file obeys another participant's play bar only when its publisher let everybody steer
// it; its status tells the room which it is.
TEST(SharedPlaybackOwnFile, RemoteControlFollowsThePublishersChoice)
{
    const std::string clip = Halvoren::Test::MediaClipPath("loop.mp4");
    // Without the clip there is nothing to play, so the test ends here before any capture is
    // started.
    ASSERT_FALSE(clip.empty());
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    struct Case {
        const char* name;
        PlaybackControlPrivileges choice;
        bool obeyed;
    };
    int index = 0;
    for (const Case& c : std::vector<Case>{{"only the publisher", PlaybackControlPrivileges::OnlyLocal, false},
                                           {"all participants", PlaybackControlPrivileges::AllParticipants, true}}) {
        // A new ID for each choice, own-0 and own-1, so the second capture shares nothing with the
        // first.
        const std::string id = Id(StreamType::File, "own-" + std::to_string(index++), "me-0000");
        FileStreamSettings settings;
        settings.parameters.location = FileLocation{clip, {}};
        settings.parameters.displayName = "clip";
        settings.parameters.playbackControlPrivileges = c.choice;
        ASSERT_TRUE(outgoing->StartCapture(id, settings, false)) << c.name;
        // The manager hands out a general capture; the cast reaches the real file player, whose
        // paused state is the evidence in this test.
        const auto capture = std::dynamic_pointer_cast<Stream::VideoFileCapture>(outgoing->GetCapture(id));
        ASSERT_TRUE(capture) << c.name;
        // The file has to be playing at the start, or a refused pause could not be told from an
        // obeyed one.
        ASSERT_FALSE(capture->IsPaused()) << c.name;

        RecordingPlaybackManager manager;
        // The form with the ID alone works out the type and the direction itself; the next check
        // expects Outgoing.
        ASSERT_TRUE(manager.SetUpDataChannelPlaybackInfo(id));
        EXPECT_EQ(manager.GetDataChannelPlaybackInfo(id)->direction, StreamDirection::Outgoing) << c.name;
        // A new record lets nobody else steer until the first pass reads the publisher's choice.
        EXPECT_EQ(manager.GetSharedPlaybackInfo(id)->privileges, 0) << c.name;
        const std::string pause = R"({"type":"shared-file-playback","streamId":")" + id + R"(","action":"pause"})";
        // Refused under both choices, since the record still says 0. A publisher who allows
        // everybody is obeyed only after the first broadcast.
        manager.ProcessDataChannelMessage(DataChannelMessage(kMalloryChannel, pause));
        EXPECT_FALSE(capture->IsPaused()) << c.name;

        // This pass reads the choice from the capture's settings into the record and sends the
        // status to the room. From here on the two cases differ.
        manager.BroadcastDataChannelPlaybackStatus();
        EXPECT_EQ(manager.GetSharedPlaybackInfo(id)->privileges, c.obeyed ? 1 : 0) << c.name;
        // The comma ends the number, so the digit is matched as the whole value and not as the
        // beginning of a longer one.
        const std::string privileges = std::string(R"("privileges":)") + (c.obeyed ? "1" : "0") + ",";
        EXPECT_TRUE(WaitFor([&] { return Contains(manager.Sent(), privileges); })) << c.name;
        // The same text as before, word for word. Only the privileges in the record have changed,
        // so they alone explain a different outcome.
        manager.ProcessDataChannelMessage(DataChannelMessage(kMalloryChannel, pause));
        EXPECT_EQ(capture->IsPaused(), c.obeyed) << c.name;
        // The publisher's own play bar is never refused.
        manager.PlayStream(id);
        EXPECT_FALSE(capture->IsPaused()) << c.name;
        // The stream manager belongs to the shared room instance, so a capture left running would
        // also be met by later tests that broadcast.
        outgoing->EndCapture(id, true);
    }
}

// An own file the room does not list yet does not keep the others' status from the room.
TEST(SharedPlaybackOwnFile, EveryListedOwnFileIsBroadcast)
{
    const std::string clip = Halvoren::Test::MediaClipPath("loop.mp4");
    ASSERT_FALSE(clip.empty());
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    // Sorted first, and without a record: the room has not listed it.
    const std::string unlisted = Id(StreamType::File, "a-unlisted", "me-0000");
    const std::string listed = Id(StreamType::File, "b-listed", "me-0000");
    for (const auto& id : {unlisted, listed}) {
        FileStreamSettings settings;
        settings.parameters.location = FileLocation{clip, {}};
        settings.parameters.displayName = "clip";
        ASSERT_TRUE(outgoing->StartCapture(id, settings, false));
    }
    RecordingPlaybackManager manager;
    ASSERT_TRUE(manager.SetUpDataChannelPlaybackInfo(listed));
    manager.BroadcastDataChannelPlaybackStatus();
    EXPECT_TRUE(WaitFor([&] { return Contains(manager.Sent(), listed); }));
    // Looked at only after the listed file's status has gone out. As the unlisted one sorts before
    // it, its turn in the pass is over by then.
    EXPECT_FALSE(Contains(manager.Sent(), unlisted));
    for (const auto& id : {unlisted, listed}) {
        outgoing->EndCapture(id, true);
    }
}

// An own file whose capture throws on every control call: the play bar's call must not escape.
class ThrowingFileCapture : public Stream::VideoFileCaptureInterface {
public:
    // Marked as never returning, so an override can consist of this call alone.
    [[noreturn]] static void Fail() { throw std::runtime_error("the decoder went away"); }
    void SetEnabled(bool) override {}
    void Pause() override { Fail(); }
    // The questions about state answer calmly and describe a file that is playing; the errors come
    // from the control calls and from asking for the duration and position.
    bool IsPaused() override { return false; }
    void Stop() override {}
    bool IsStopped() override { return false; }
    void Play() override { Fail(); }
    bool IsPlaying() override { return true; }
    bool IsBuffering() override { return false; }
    void Seek(int64_t, bool) override { Fail(); }
    void SetLoop(bool) override {}
    bool IsOnLoop() override { return false; }
    bool HasAudio() override { return false; }
    void GetDurationAndPosition(int64_t&, int64_t&) override { Fail(); }
    bool IsLoadingPreviews() override { return false; }
    std::shared_ptr<VideoFrameBuffer> GetPreviewForPosition(int64_t) override { return nullptr; }
    bool IsRealTime() const override { return true; }
    FileStreamSettings GetSettings() const override { return settings; }
    int64_t GetFrameDuration() override { return 40; }
    StreamType GetCaptureType() const override { return StreamType::File; }
    BasicStreamSettings GetBasicStreamSettings() const override { return settings.GetBasicSettings(); }
    // Points into this object, so the pointer is good only as long as the capture lives.
    StreamSettings* GetStreamSettings() override { return &settings; }
    bool ShouldEmulateScreencast() const override { return false; }
    bool HasVideoSource() const override { return true; }
    bool HasAudioSource() const override { return false; }
    void SetExportNextFrame() override {}
    void SetExportFrameFileName(const std::string&) override {}

    FileStreamSettings settings;
};

// Play, pause and volume that fail on an own file tell the user; a failed seek leaves the picture
// where it was without a toast. None of them lets the error out to the play bar's caller.
TEST(SharedPlaybackOwnFile, AControlThatThrowsIsReportedNotRaised)
{
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    const std::string id = Id(StreamType::File, "throwing", "me-0000");
    // Put together by hand and placed with `SetStream`, because `StartCapture` would make a real
    // file capture where this test needs the throwing one.
    auto stream = std::make_shared<OutgoingStreamManager::OutgoingStream>();
    stream->streamId = id;
    stream->settings = std::make_shared<FileStreamSettings>();
    stream->capture = std::make_shared<ThrowingFileCapture>();
    outgoing->SetStream(id, stream);

    RecordingPlaybackManager manager;
    ASSERT_TRUE(manager.SetUpDataChannelPlaybackInfo(id, StreamType::File, StreamDirection::Outgoing));
    const QString failed = QStringLiteral("Playback instruction failed");
    struct Case {
        const char* name;
        std::function<void()> call;
        std::vector<QString> failures;
    };
    // Each call refers to `manager` and `id` of this test, and the temporary list lives until the
    // loop ends. The seek row expects no message at all: its error is swallowed without a toast.
    for (const Case& c : std::vector<Case>{{"play", [&] { manager.PlayStream(id); }, {failed}},
                                           {"pause", [&] { manager.PauseStream(id); }, {failed}},
                                           {"seek", [&] { manager.SeekStream(id, 1000, false); }, {}},
                                           {"volume", [&] { manager.SetStreamVolume(id, 0.5); }, {failed}}}) {
        // Each row is compared with its own failures only; a message left from play would
        // otherwise be counted for pause.
        manager.failures.clear();
        EXPECT_NO_THROW(c.call()) << c.name;
        EXPECT_EQ(manager.failures, c.failures) << c.name;
    }
    // Takes out the entry made by `SetStream`, so that no later test finds a capture that throws
    // in the shared room instance.
    outgoing->EraseStream(id);
}

TEST(EditorInputPlayback, FrameTimesTable)
{
    struct Case {
        float seconds;
        std::optional<int64_t> progress;
    };
    // Seconds become whole milliseconds, cut towards zero: 12.3456 gives 12345, and -0.0009 is
    // -0.9 ms, which gives 0. Negative times are kept. What has no 64-bit value gives no result at
    // all, since converting such a float to an integer is undefined in C++: not a number, infinity
    // and 1e30.
    for (const Case& c : std::vector<Case>{{12.3456f, 12345},
                                           {0.0f, 0},
                                           {-1.5f, -1500},
                                           {-0.0009f, 0},
                                           {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
                                           {std::numeric_limits<float>::infinity(), std::nullopt},
                                           {1e30f, std::nullopt}}) {
        EXPECT_EQ(OVLPlaybackManager::FrameTimeToProgress(c.seconds), c.progress) << c.seconds;
    }
}

TEST(EditorInputPlayback, OnlyTheObservedStreamIsAnswered)
{
    OVLPlaybackManager manager;
    const std::string editor = Id(StreamType::OVL, "avid", kAlice);
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(editor)) << "nothing observed";
    manager.StartMetadataObserver(editor);
    // The frame time names no stream; it counts for the one observed at the moment, and 2.5
    // seconds become a progress of 2500.
    manager.OnFrameTime(2.5f);
    manager.SetStreamVolume(editor, 0.3); // no local capture: the reported volume still follows
    auto info = manager.GetSharedPlaybackInfo(editor);
    ASSERT_TRUE(info);
    // Only progress and volume have moved. Duration, paused and privileges keep the values that a
    // newly observed stream starts with.
    EXPECT_EQ(*info, Info(2500, 0, true, 0.3, 0));
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(kClip));
    manager.PlayStream(editor);
    manager.SeekStream(editor, 100, false);
    EXPECT_EQ(manager.GetSharedPlaybackInfo(editor)->progress, 2500) << "the editor drives its own playback";

    manager.StopMetadataObserver(kClip);
    EXPECT_TRUE(manager.GetSharedPlaybackInfo(editor)) << "another stream's stop changes nothing";
    manager.StopMetadataObserver(editor);
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(editor));
    // The same stream is observed again, yet neither the 2500 nor the volume of 0.3 comes back:
    // stopping forgets them.
    manager.StartMetadataObserver(editor);
    EXPECT_EQ(*manager.GetSharedPlaybackInfo(editor), Info(0, 0, true, 1.0, 0)) << "reset";

    // A second editor stream takes over: the first one is let go, and its position is not the new one's.
    manager.OnFrameTime(4.0f);
    const std::string second = Id(StreamType::OVL, "resolve", kAlice);
    // Starting on another stream needs no stop in between. The position of 4000 reached by the
    // first must not show up under the second one's ID.
    manager.StartMetadataObserver(second);
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(editor));
    EXPECT_EQ(manager.GetSharedPlaybackInfo(second)->progress, 0);
}

TEST(AssetLibraryIntegration, AccountStateFollowsTheStoredNameAndTheAccountRecord)
{
    // The stored names are kept by the provider and not by a service object, so they are set
    // before the two services are made and ask for their state.
    Backend::DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::Box, "noor@box");
    Backend::DAMAuthenticationProvider::SetIntegrationConnected(DAMIntegrationType::FrameIO, "");
    DAMIntegrationService box(DAMIntegrationType::Box);
    DAMIntegrationService frameIO(DAMIntegrationType::FrameIO);
    EXPECT_EQ(box.GetAccountState(), Backend::IntegrationsAccountState::LoggedIn) << "a stored name signs in";
    EXPECT_EQ(frameIO.GetAccountState(), Backend::IntegrationsAccountState::Unavailable);

    // Attached after construction, so it counts only the changes that the account updates below
    // cause.
    QSignalSpy changes(&frameIO, &DAMIntegrationService::AccountStateChanged);
    Backend::AccountInfoEntity account;
    // The record lists one integration only. The same record therefore signs one service in and
    // signs the other out, and the stored names are brought into line with it.
    account.integrations = {{"noor@frame", DAMIntegrationType::FrameIO}};
    frameIO.UpdateAccountInfo(account);
    box.UpdateAccountInfo(account);
    EXPECT_EQ(frameIO.GetAccountState(), Backend::IntegrationsAccountState::LoggedIn);
    EXPECT_EQ(Backend::DAMAuthenticationProvider::GetIntegrationAccount(DAMIntegrationType::FrameIO), "noor@frame");
    EXPECT_EQ(box.GetAccountState(), Backend::IntegrationsAccountState::Unavailable) << "no longer listed";
    EXPECT_EQ(Backend::DAMAuthenticationProvider::GetIntegrationAccount(DAMIntegrationType::Box), "");
    frameIO.UpdateAccountInfo(account);
    EXPECT_EQ(changes.count(), 1) << "the same state again is not announced";
}

TEST(AssetSidecarPlayback, WithoutRecordsNothingIsSent)
{
    DAMSidecarPlaybackManager manager("me", true, nullptr);
    const std::string asset = Id(StreamType::DAM, "server-1", kAlice);
    EXPECT_TRUE(manager.IsOwnStreamsOnly());
    // This table is asked by the core part of the ID, "server-1", while the calls that take a
    // stream are given the full ID.
    EXPECT_EQ(manager.GetDAMPlaybackInfo("server-1"), nullptr);
    EXPECT_FALSE(manager.DAMStreamExistsByStreamId(asset));
    // With nothing to stop, the returned future is already finished, so a caller that waits for it
    // goes on at once.
    EXPECT_TRUE(manager.StopDAMSidecarStream(asset).isFinished());
    EXPECT_TRUE(manager.StopAllLocalDAMSidecarStreams().isFinished());
    EXPECT_FALSE(manager.RemoveDAMStream("server-1"));
    EXPECT_FALSE(manager.GetSharedPlaybackInfo(asset)) << "no local capture";
    std::shared_ptr<VideoFrameBuffer> frame;
    // Starts as true so that the check at the end proves the call wrote its answer and did not
    // merely leave the variable alone.
    bool loading = true;
    manager.GetStreamPreview(asset, 0, frame, loading);
    EXPECT_FALSE(frame);
    EXPECT_FALSE(loading);
}

} // namespace
