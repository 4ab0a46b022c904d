// The tool bar's controller and the device switches it hands the bar, over a test room: what it reads
// before a room is bound, the capture flags its poll keeps (announced on change only), the layout it
// forwards, the unread counter, the actions that need a right and refuse without it, the streams the
// end of a session removes, the link checks of the remote apps, and the microphone a moderator mutes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "gui/modules/Room/TestRoom.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/MainViewerLayoutController.h"
#include "modules/Room/RoomAccess.h"
#include "modules/ToolBar/ToolBarController.h"
#include "log/Logger.h"
#include "support/LogTail.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using namespace Halvoren;
using namespace Halvoren::Test;
using Feature = Backend::RoomAccessEntity::BackendFeature;
using Right = Backend::BackendPermission;

namespace {

// Each test gets a new TestRoom whose user is "me", and a bar that is not yet bound to it; a test
// that needs the room hands its parts over itself. The bar is declared after the room and is
// therefore destroyed before the fixture gives up its share of the room.
class ToolBarControllerTest : public testing::Test {
protected:
    void SetUp() override
    {
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
    }
    // The stream has no capture behind it, so its kind can only be told from the ID it is given.
    std::shared_ptr<StreamItem> AddOwn(const std::string& id)
    {
        auto item = StreamItem::CreateOutgoing(room, id, "Mine", nullptr);
        room->AddStream(item);
        return item;
    }

    std::shared_ptr<TestRoom> room;
    ToolBarController bar;
};

// The fixture's room exists here but is never given to the bar, so the values are the bar's own
// defaults.
TEST_F(ToolBarControllerTest, BeforeARoomItReadsTheDefaultsAndDoesNothing)
{
    EXPECT_EQ(bar.GetRoomAccess(), nullptr);
    EXPECT_FALSE(bar.IsAdminMenuAvailable());
    EXPECT_EQ(bar.GetRoomMode(), 0);
    EXPECT_FALSE(bar.IsRoomLocked());
    EXPECT_EQ(bar.GetSelectedLayout(), MainViewerLayout::AutoAdjusted);
    // Nine is what the bar reports while no layout controller is bound to it.
    EXPECT_EQ(bar.GetMaxThumbnailsCount(), 9);
    EXPECT_EQ(bar.GetParticipantsWaitingCount(), 0);
    EXPECT_EQ(bar.GetMainDeviceStateController(), nullptr);
    EXPECT_FALSE(bar.IsFullScreen());
    // The one answer here that is true without a room: nothing is known that would forbid the
    // start.
    EXPECT_TRUE(bar.CanStartRemoteApp());
    // No room, no window: nothing to act on, and nothing breaks.
    bar.muteAll();
    bar.endSession();
    bar.exitRoom();
    bar.SetRoomLocked(true);
    bar.SetSelectedLayout(MainViewerLayout::Grid);
    bar.SetFullScreen(true);
    bar.PollCaptures();
    EXPECT_FALSE(bar.IsCapturingStream());
    // The room's counter shows that muteAll did not reach a room the bar was never given.
    EXPECT_EQ(room->mutedEveryone, 0);
}

TEST_F(ToolBarControllerTest, ThePollFlagsEachKindThisClientStreamsAndAnnouncesOnlyChanges)
{
    bar.SetRoomParts(room->GetParts());
    using Capture = ToolBarController::Capture;
    const std::string me = UserId("me");
    // The same type and core always build the same ID, which lets a stream be removed further down
    // by building its ID again.
    const auto own = [&](StreamType type, const char* core) { return StreamIdentifier(type, core, me, {}).ToString(true); };
    // The first eight rows each raise one flag. The last three raise none: stream keys, the own
    // camera, and a screen share that belongs to someone else.
    const struct {
        const char* name;
        std::string id;
        bool incoming;
        std::optional<Capture> flag; // none: counts for no flag and leaves the bar's button up
    } cases[] = {
        {"screen share", own(StreamType::Screenshare, "s"), false, Capture::ScreenShare},
        {"capture device", own(StreamType::Device, "d"), false, Capture::Device},
        {"media file", own(StreamType::File, "f"), false, Capture::File},
        {"NDI", own(StreamType::NDI, "n"), false, Capture::NDI},
        {"DeckLink", own(StreamType::DeckLink, "k"), false, Capture::DeckLink},
        {"URL", own(StreamType::URL, "u"), false, Capture::URL},
        {"Elgato", own(StreamType::Elgato, "e"), false, Capture::Elgato},
        {"editor input", own(StreamType::OVL, "o"), false, Capture::OVL},
        {"stream keys", own(StreamType::KLT, "t"), false, std::nullopt},
        {"the own camera", ParticipantId("me"), false, std::nullopt},
        {"another's screen share", ScreenshareId("s", "alice"), true, std::nullopt},
    };
    // One spy follows the flag for streaming anything at all, the other the flag of a single kind.
    QSignalSpy any(&bar, &ToolBarController::IsCapturingStreamChanged);
    QSignalSpy ndi(&bar, &ToolBarController::IsCapturingNDIChanged);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        any.clear();
        if (c.incoming)
            room->AddIncoming(c.id);
        else
            AddOwn(c.id);
        // Polled by hand instead of waiting for the timer, so the flags are up to date as soon as
        // the call returns.
        bar.PollCaptures();
        // Walks through every kind, so the check covers both the flag that must be on and those
        // that must stay off. In a row without a flag each kind is expected to be off.
        for (int kind = 0; kind < static_cast<int>(Capture::Count); ++kind)
            EXPECT_EQ(bar.IsCapturing(static_cast<Capture>(kind)), c.flag && static_cast<int>(*c.flag) == kind) << kind;
        EXPECT_EQ(bar.IsCapturingStream(), c.flag.has_value());
        // Leaves the room without this stream, so the next row starts with each flag off.
        room->RemoveStream(c.id);
        bar.PollCaptures();
        EXPECT_FALSE(bar.IsCapturingStream());
        // A flagged kind is announced twice, once by the poll after adding and once by the poll
        // after removing; the others cause no signal.
        EXPECT_EQ(any.count(), c.flag ? 2 : 0) << "on when it came, off when it went";
    }
    // Nothing changes: the poll announces nothing, however often it runs.
    AddOwn(own(StreamType::NDI, "n2"));
    // This poll turns the NDI flag on. The spies are cleared only after it, so that they count
    // nothing but the repeated polls.
    bar.PollCaptures();
    any.clear();
    ndi.clear();
    for (int i = 0; i < 5; ++i)
        bar.PollCaptures();
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(ndi.count(), 0);
    // The timer polls by itself.
    room->RemoveStream(own(StreamType::NDI, "n2"));
    // PollCaptures is not called here; the wait lets the event loop run, and the bar's timer has
    // to notice the removal.
    EXPECT_TRUE(WaitFor([&] { return !bar.IsCapturingNDI(); }, 2000));
}

// Each source's stop ends this client's streams of its kind, and only those.
TEST(ToolBarControllerStops, EachStopEndsTheOwnStreamsOfItsKind)
{
    // The stops are counted from the log further down, so the level has to let detailed lines
    // through.
    Logger::SetFileLogLevel(Logger::Debug);
    // A real LiveRoom instead of the TestRoom, because the bar is also given the room's dialogs.
    // Its StartInit is matched by Terminate at the end.
    const auto room = LiveRoom::Create();
    room->StartInit();
    room->SetUserID(UserId("me"));
    const std::string me = UserId("me");
    // The methods are kept as names and called through the meta-object, so a renamed method fails
    // the test at run time.
    const struct {
        const char* method;
        StreamType type;
    } cases[] = {
        {"stopKltStream", StreamType::KLT},         {"stopScreenShare", StreamType::Screenshare},
        {"stopDeviceStream", StreamType::Device},   {"stopFileStream", StreamType::File},
        {"stopURLStream", StreamType::URL},         {"stopDeckLinkStream", StreamType::DeckLink},
        {"stopNDIStream", StreamType::NDI},         {"stopElgatoStream", StreamType::Elgato},
    };
    // The capture says what it is: a stream-keys stream's ID does not name its kind.
    struct KindCapture : TestCapture {
        explicit KindCapture(StreamType type) : type(type) {}
        StreamType GetCaptureType() const override { return type; }
        StreamType type;
    };
    // Runs parallel to the table: the stream of cases[i] has the ID ids[i].
    std::vector<std::string> ids;
    for (const auto& c : cases) {
        ids.push_back(StreamIdentifier(c.type, "core", me, {}).ToString(true));
        // All eight streams are in the room before the first stop, so a stop that reached beyond
        // its own kind would find something to end and be counted.
        room->AddStream(StreamItem::CreateOutgoing(room, ids.back(), "Mine", std::make_shared<KindCapture>(c.type)));
    }
    ToolBarController bar;
    bar.SetLiveRoom(room);
    bar.SetDialogs(room->GetRoomDialogs());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        // Made anew for each method, so that the lines of earlier stops are not counted again.
        LogTail log;
        ASSERT_TRUE(QMetaObject::invokeMethod(&bar, cases[i].method));
        const std::string text = log.Text();
        size_t stops = 0;
        // Counts each place where the message occurs, going on one character after the last find.
        for (size_t at = text.find("Stopping the own stream"); at != std::string::npos; at = text.find("Stopping the own stream", at + 1))
            ++stops;
        EXPECT_EQ(stops, 1u) << text;
        // Together with the count of one, this shows that the single stop was for the stream of
        // this kind and no other.
        EXPECT_TRUE(log.Contains("Stopping the own stream " + ids[i]));
    }
    room->Terminate();
}

TEST_F(ToolBarControllerTest, LayoutWritesGoToTheStageAndItsChangesComeBack)
{
    MainViewerLayoutController stage;
    // Set before binding and different from the bar's default AutoAdjusted, so the bar can only
    // have it from the stage.
    stage.SetMainViewerLayout(MainViewerLayout::ActiveSpeaker);
    QSignalSpy layoutChanged(&bar, &ToolBarController::SelectedLayoutChanged);
    QSignalSpy countChanged(&bar, &ToolBarController::maxThumbnailsCountChanged);
    bar.SetMainViewerLayoutController(&stage);
    EXPECT_EQ(layoutChanged.count(), 1) << "the current layout is announced once bound";
    EXPECT_EQ(bar.GetSelectedLayout(), MainViewerLayout::ActiveSpeaker);
    // Each layout differs from the one before it, starting from ActiveSpeaker, so every write is a
    // real change.
    for (const auto layout : {MainViewerLayout::Grid, MainViewerLayout::AutoAdjusted, MainViewerLayout::ActiveSpeaker}) {
        bar.SetSelectedLayout(layout);
        EXPECT_EQ(stage.GetMainViewerLayout(), layout);
        EXPECT_EQ(bar.GetSelectedLayout(), layout);
    }
    // One signal from binding plus one for each of the three writes. A write that was announced
    // both by the bar and by the stage's answer would give more.
    EXPECT_EQ(layoutChanged.count(), 4);
    bar.SetMaxThumbnailsCount(16);
    EXPECT_EQ(stage.GetMaxThumbnailsCount(), 16);
    EXPECT_EQ(bar.GetMaxThumbnailsCount(), 16);
    // Only a lower bound, because the spy was already listening when the stage was bound.
    EXPECT_GE(countChanged.count(), 1);
    // Now the stage is changed directly, and the bar's property has to follow without a write to
    // the bar.
    for (const auto layout : {MainViewerLayout::ActiveSpeaker, MainViewerLayout::Grid}) {
        stage.SetMainViewerLayout(layout);
        EXPECT_EQ(bar.property("isActiveSpeakerLayout").toBool(), layout == MainViewerLayout::ActiveSpeaker);
    }
}

// What the bar's documents reach by name: the stream the bar belongs to, and the room's popups, people
// panel and detached thumbnails; without a live room each call does nothing.
TEST_F(ToolBarControllerTest, TheDocumentsReachTheStreamAndTheRoomsPanelsByName)
{
    QSignalSpy streamChanged(&bar, &ToolBarController::StreamChanged);
    const auto own = AddOwn(ParticipantId("me"));
    bar.SetStream(own);
    bar.SetStream(own);
    // The second SetStream passed the same stream and must stay silent.
    EXPECT_EQ(streamChanged.count(), 1) << "announced on change only";
    // Documents read the stream as a plain pointer through the property, while C++ code gets the
    // shared one from GetStream; both must name the same object.
    EXPECT_EQ(bar.property("stream").value<StreamItem*>(), own.get());
    EXPECT_EQ(bar.GetStream(), own);
    bar.SetStream(nullptr);
    EXPECT_EQ(bar.property("stream").value<StreamItem*>(), nullptr);
    // Only checks that the signal exists under this name: indexOfSignal gives -1 for an unknown
    // one.
    EXPECT_GE(bar.metaObject()->indexOfSignal("IsRecordingChanged()"), 0);

    auto live = LiveRoom::Create();
    bar.SetLiveRoom(live);
    bar.SetDialogs(live->GetRoomDialogs());
    // invokeMethod returns false when no method of that name and signature exists, so this proves
    // that each one can be reached by name, not what it shows.
    for (const char* method : {"showRoomAccess", "showRoomSettings", "detachThumbnails", "attachThumbnails"})
        EXPECT_TRUE(QMetaObject::invokeMethod(&bar, method)) << method;
    // Takes an argument, which must be passed along for the signature to match.
    EXPECT_TRUE(QMetaObject::invokeMethod(&bar, "showParticipantList", Q_ARG(bool, true)));
}

TEST_F(ToolBarControllerTest, TheUnreadCounterAddsAndResetsAndAlwaysAnnounces)
{
    QSignalSpy changed(&bar, &ToolBarController::UnreadChatMessagesChanged);
    // The value is added to the counter and does not replace it, so three calls with 1 give 3;
    // zero is the exception and resets.
    for (int i = 0; i < 3; ++i)
        bar.SetUnreadChatMessages(1);
    EXPECT_EQ(bar.GetUnreadChatMessages(), 3);
    bar.SetUnreadChatMessages(0);
    EXPECT_EQ(bar.GetUnreadChatMessages(), 0);
    bar.SetUnreadChatMessages(0);
    // Three additions and two resets make five, the second reset having found the counter at zero
    // already.
    EXPECT_EQ(changed.count(), 5) << "a reset of nothing is still told";
}

// Mute everyone, the lock, the end of the session and stopping the room's apps act only with their
// right; the menus hide them without it, and the controller refuses too.
TEST_F(ToolBarControllerTest, RoomWideActionsNeedTheirRight)
{
    // Bound once, before any access is set. Each row then changes the access on the room, so the
    // bar has to act on the current rights and not on those it was bound with.
    bar.SetRoomParts(room->GetParts());
    // The admin menu needs at least one right that can be used. Do-not-disturb counts only
    // together with its feature, which is why the fourth row, with the right alone, expects no
    // menu.
    const struct {
        const char* name;
        std::set<Feature> features;
        std::set<Right> rights;
        bool admin;
        bool mutes;
    } cases[] = {
        {"no rights", {}, {}, false, false},
        {"mute only", {}, {Right::MuteAll}, true, true},
        {"kick only", {}, {Right::Kick}, true, false},
        {"do-not-disturb without the feature", {}, {Right::DoNotDisturb}, false, false},
        {"do-not-disturb", {Feature::AllowRoomDoNotDisturb}, {Right::DoNotDisturb}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        room->SetRoomAccess(MakeAccess(c.features, c.rights));
        EXPECT_EQ(bar.IsAdminMenuAvailable(), c.admin);
        // The room's counter runs on over the rows, so only the difference belongs to this one.
        const int before = room->mutedEveryone;
        // One log serves all three actions, since each refusal has its own wording.
        LogTail log;
        bar.muteAll();
        EXPECT_EQ(room->mutedEveryone - before, c.mutes ? 1 : 0);
        // The refusal is logged exactly when nobody was muted, so a row can be neither silent nor
        // contradictory.
        EXPECT_EQ(log.Contains("Not muting everyone: no right"), !c.mutes);
        bar.endSession();
        EXPECT_EQ(log.Contains("Not ending the session: no right"), c.rights.count(Right::Kick) == 0);
        bar.SetRoomLocked(true);
        // Locking needs the feature and the right together; of the five rows only the last has
        // both.
        const bool mayLock = c.features.count(Feature::AllowRoomDoNotDisturb) && c.rights.count(Right::DoNotDisturb);
        EXPECT_EQ(log.Contains("Not locking the room: no right"), !mayLock);
        EXPECT_FALSE(room->IsRoomLocked()) << "without the service nothing is locked";
    }
}

TEST_F(ToolBarControllerTest, TheEndOfTheSessionRemovesEveryStreamOfANonAdmin)
{
    room->SetRoomAccess(MakeAccess({}, {Right::Kick}));
    // Shortens the pause before the removals to 20 ms; the waits below are measured against it.
    room->endSessionDelayMs = 20;
    // Five streams in all: a camera and a screen share each for the admin and the guest, and the
    // own camera. Only the guest's two may go.
    room->AddIncoming(ParticipantId("admin"), "Admin");
    room->AddIncoming(ScreenshareId("as", "admin"), "Admin | Screen");
    room->AddIncoming(ParticipantId("guest"), "Guest");
    room->AddIncoming(ScreenshareId("gs", "guest"), "Guest | Screen");
    AddOwn(ParticipantId("me"));
    QSignalSpy ended(room.get(), &StreamRoom::SessionEndedForOthers);
    // The list names the admins, whose streams stay.
    room->RoomEndSessionAccepted({UserId("admin")});
    EXPECT_EQ(ended.count(), 1);
    // No event loop has run since the call, so a removal seen here would have been made at once
    // and not after the pause.
    EXPECT_TRUE(room->kicked.empty()) << "the removals wait a moment";
    ASSERT_TRUE(WaitFor([&] { return room->kicked.size() == 2; }, 2000));
    // Two removals have been seen; waiting more than twice the pause gives a wrong third one time
    // to show up.
    QTest::qWait(50);
    std::vector<std::string> kicked = room->kicked;
    // The order of the removals is not part of what is tested, so both lists are sorted before
    // they are compared.
    std::sort(kicked.begin(), kicked.end());
    std::vector<std::string> expected{ParticipantId("guest"), ScreenshareId("gs", "guest")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kicked, expected) << "the guest's camera and screen share; no admin's, not the own";

    // Everyone an admin: nobody goes. A room gone before the moment: nothing is sent.
    room->kicked.clear();
    // The guest now counts as an admin too, which leaves nobody to remove; the wait of 60 ms is
    // three times the pause.
    room->RoomEndSessionAccepted({UserId("admin"), UserId("guest")});
    QTest::qWait(60);
    EXPECT_TRUE(room->kicked.empty());
    // With no admins named, removals are due after the pause. The room is released before that, so
    // the delayed step must cope with a room that is gone, and the last wait lets it come due.
    room->RoomEndSessionAccepted({});
    room.reset();
    QTest::qWait(60);
}

TEST_F(ToolBarControllerTest, RemoteAppLinksPassOnlyOnTheirHosts)
{
    // Every link is put to both checks, so each must also refuse what the other accepts. The
    // refused rows cover a plain http scheme, upper-case letters, another character where the host
    // has a dot, a longer host that merely begins with the right name, a wrong path, a leading
    // blank and an empty text. Text after an accepted review link does no harm.
    const struct {
        const char* url;
        bool frameIO;
        bool boxHubs;
    } cases[] = {
        {"https://f.io/abc", true, false},
        {"https://app.frame.io/reviews/1234-abcd", true, false},
        {"https://app.frame.io/reviews/1234 and more text", true, false},
        {"https://app.frame.io/projects/1", false, false},
        {"http://f.io/abc", false, false},
        {"HTTPS://f.io/abc", false, false},
        {"https://fxio/abc", false, false},
        {"https://f.io.example.com/abc", false, false},
        {"https://app.box.com/hubs", false, true},
        {"https://app.box.com/hubs/1234?x=1", false, true},
        {"https://app.box.com/files/1", false, false},
        {"https://app-box.com/hubs", false, false},
        {"https://APP.BOX.COM/hubs", false, false},
        {"https://app.box.com.example.com/hubs", false, false},
        {" https://app.box.com/hubs", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(bar.isFrameIOReviewLinkValid(QString::fromUtf8(c.url)), c.frameIO);
        EXPECT_EQ(bar.isBoxHubsLinkValid(QString::fromUtf8(c.url)), c.boxHubs);
    }
}

// The switches follow the own camera stream's microphone and camera and the room's sound; a mute by
// the room's moderation turns the microphone off where the switches and the tile read it.
TEST_F(ToolBarControllerTest, TheDeviceSwitchesFollowTheStreamAndAModeratorsMute)
{
    // Neither a host nor a stream is set yet, so microphone and camera read as absent and the
    // sound as off.
    MainDeviceStateController state;
    EXPECT_TRUE(state.IsMicNone());
    EXPECT_FALSE(state.IsMicEnabled());
    EXPECT_TRUE(state.IsCamNone());
    EXPECT_FALSE(state.IsSpeakerEnabled());

    const auto live = LiveRoom::Create();
    live->StartInit();
    live->SetUserID(UserId("me"));
    // Both devices start switched on, so the switches must take over that state once the stream is
    // set and do not just keep their defaults.
    auto capture = std::make_shared<TestCapture>(live);
    capture->SetAudioCaptureEnabled(true);
    capture->SetVideoCaptureEnabled(true);
    const auto camera = StreamItem::CreateOutgoing(live, ParticipantId("me"), "Me", capture);
    live->AddStream(camera);
    state.SetHost(live->GetRoomDialogs());
    // From here on the microphone and camera switches read the stream's capture.
    state.SetStream(camera);
    EXPECT_FALSE(state.IsMicNone());
    EXPECT_TRUE(state.IsMicEnabled());
    EXPECT_TRUE(state.IsCamEnabled());

    // Two listeners for one microphone: the switch in the bar and the stream item that the tile
    // reads.
    QSignalSpy mic(&state, &MainDeviceStateController::IsMicEnabledChanged);
    QSignalSpy tileMic(camera.get(), &StreamItem::IsAudioCaptureEnabledChanged);
    state.SetMicEnabled(false);
    // Asked of the capture itself, so the switch must have reached the device and not only changed
    // its own state.
    EXPECT_FALSE(capture->IsAudioCaptureEnabled(true));
    EXPECT_EQ(mic.count(), 1);
    // Back on, because the moderator's mute below needs a live microphone to switch off.
    state.SetMicEnabled(true);
    EXPECT_TRUE(state.IsMicEnabled());
    state.SetCamEnabled(false);
    EXPECT_FALSE(capture->IsVideoCaptureEnabled(true));

    // Forgets the signals of the switching above, so that the counts below belong to the mute
    // alone.
    mic.clear();
    tileMic.clear();
    live->OnMuted();
    EXPECT_FALSE(capture->IsAudioCaptureEnabled(true)) << "the moderator's mute switches the microphone off";
    EXPECT_FALSE(state.IsMicEnabled());
    EXPECT_EQ(mic.count(), 1) << "and the switch hears of it";
    EXPECT_EQ(tileMic.count(), 1) << "and so does the tile";
    // The microphone is off by now, so a second mute changes nothing and must not be announced.
    live->OnMuted();
    EXPECT_EQ(mic.count(), 1) << "muted already: nothing more";

    // The speaker switch follows the room's playback and not the capture.
    live->SetRoomAudioPlaybackMuted(true);
    EXPECT_FALSE(state.IsSpeakerEnabled());
    // Without a stream the microphone reads as absent again, just as before one was set.
    state.SetStream(nullptr);
    EXPECT_TRUE(state.IsMicNone());
    live->Terminate();
}

} // namespace
