// The stream tile's controller on real stream items of a test room: frames handed over on a media
// thread reach the view on the GUI thread, always the stream's latest, the pop-out, pin, lock and stop tables, the values that
// follow the room's user and room (announced when they change) and the remote application's
// controllers by name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QDir>
#include <QPromise>
#include <QQuickWindow>
#include <QThread>
#include <stdexcept>
#include <thread>

#include "Utils.h"
#include "backend/RemoteApp.h"
#include "backend/RemoteAppService.h"
#include "display/VideoFrameMetadataHandler.h"
#include "gui/modules/Renderer/TableRenderHost.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/ForensicWatermark.h"
#include "modules/Room/StreamsOrderingHandler.h"
#include "modules/Stream/StreamController.h"
#include "modules/StreamInfoPanel/StreamInfoPanelController.h"
#include "support/WaitFor.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

// Records the stage locks the tile asks for.
class LockRecordingRoom : public TestRoom {
public:
    // StartInit runs once the shared_ptr already owns the room, not in the constructor, so
    // anything in it that asks for a shared pointer to the room finds an owner.
    static std::shared_ptr<LockRecordingRoom> Create()
    {
        auto room = std::shared_ptr<LockRecordingRoom>(new LockRecordingRoom(), DeleteOnOwnThread());
        room->StartInit();
        return room;
    }
    // Records the request and does not pass it to the base class, so in these tests a lock never
    // takes effect in the room itself.
    void LockStreamToActiveSpeaker(const std::string& streamId, bool lock) override
    {
        locks.emplace_back(streamId, lock);
    }
    // One pair per call in call order: the stream's key and whether a lock was wanted. A test that
    // runs several rows on one room clears it between them.
    std::vector<std::pair<std::string, bool>> locks;
};

// Holds the room, the QML engine and the list of stopped streams for one test. A test adds a
// stream item to the room with AddStream, builds its controller with Tile and then checks the
// controller, the item and the recorded calls against each other.
class StreamControllerTest : public testing::Test {
protected:
    // The engine is prepared before any tile is created on it, and the room's user becomes "me"
    // before any stream is added, so ownership is settled from a tile's first read.
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = LockRecordingRoom::Create();
        room->SetUserID(UserId("me"));
        // The hook is static and captures this fixture. TearDown has to replace it with an empty
        // function, or a stop in a later test would write into a destroyed vector.
        StreamController::SetStopOutgoingStreamForTesting([this](const std::string& id) { stopped.push_back(id); });
    }
    void TearDown() override { StreamController::SetStopOutgoingStreamForTesting({}); }

    // Builds the stream's identifier, creates the item under it and adds it to the room. A
    // participant's identifier is made from the owner alone and ignores core. Other types use
    // core, so two streams of one type and owner in the same room need different cores. The
    // owner's plain name also serves as the display name, which is why the tiles read "them".
    std::shared_ptr<StreamItem> AddStream(StreamType type, StreamDirection direction, const std::string& owner,
                                          bool publisher = true, const std::string& core = "core")
    {
        StreamIdentifier::StreamTypeSpecificParameters parameters;
        // The application's id follows from core: "browser" gives "app-browser", the id under
        // which the remote controllers test registers its application.
        if (type == StreamType::RemoteApp)
            parameters.remoteAppID = "app-" + core;
        if (type == StreamType::DAM)
            parameters.damIntegrationType = 0;
        const auto id = StreamIdentifier(type, type == StreamType::Participant ? UserId(owner) : core, UserId(owner),
                                         parameters)
                            .ToString(true);
        auto item = StreamItem::Create(room, id, type, direction, owner, publisher, nullptr);
        room->AddStream(item);
        return item;
    }

    // The caller owns the tile. This function returns a value, so it can use only the non-fatal
    // EXPECT, and each test has to stop with its own ASSERT_TRUE before it dereferences the
    // result.
    std::unique_ptr<StreamController> Tile(const std::shared_ptr<StreamItem>& item)
    {
        std::unique_ptr<StreamController> tile(StreamController::Create(&engine, item, nullptr, nullptr, false));
        EXPECT_NE(tile, nullptr);
        return tile;
    }

    // Tiles are locals of the test bodies, so they are destroyed before the fixture and never
    // outlive the engine they were created on.
    QQmlEngine engine;
    std::shared_ptr<LockRecordingRoom> room;
    std::vector<std::string> stopped;
};

TEST_F(StreamControllerTest, FramesFromAMediaThreadArriveOnTheGuiThread)
{
    auto item = AddStream(StreamType::Participant, StreamDirection::Incoming, "them");
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    QThread* arrivedOn = nullptr;
    // The direct connection makes the lambda run on whichever thread emits the signal. With the
    // default connection a signal from the media thread would be queued to the tile's own thread,
    // and arrivedOn would name the GUI thread either way.
    QObject::connect(tile.get(), &VideoFrameController::SourceWidthChanged, tile.get(),
                     [&] { arrivedOn = QThread::currentThread(); }, Qt::DirectConnection);
    std::thread media([&] { item->SetCurrentFrame(std::make_shared<TestFrame>(1280, 720)); });
    // Once joined, the frame is certainly set on the item, so a width still at 0 below means the
    // hand-over is queued and not that the media thread was late.
    media.join();
    // Queued: nothing reached the view before the GUI thread ran its events.
    EXPECT_EQ(tile->GetSourceWidth(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(tile->GetSourceWidth(), 1280);
    EXPECT_EQ(tile->GetSourceHeight(), 720);
    EXPECT_EQ(arrivedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(tile->IsFrameAvailable());
}

// The queued notice and an owner's pull end in the same hand-over: the stream's latest picture. Two
// frames before the GUI thread runs: the pull shows the second at once, the notices never show the
// first; the stream emptied, the view empties too.
TEST_F(StreamControllerTest, TheTileIsHandedItsStreamsLatestPictureEitherWay)
{
    auto item = AddStream(StreamType::Participant, StreamDirection::Incoming, "them");
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    // Collects the width at each change signal. Had the 1280 frame reached the view at any moment,
    // the list would hold 1280 as well as 640.
    std::vector<int> widths;
    QObject::connect(tile.get(), &VideoFrameController::SourceWidthChanged, tile.get(),
                     [&] { widths.push_back(tile->GetSourceWidth()); });
    // Both frames are set and the thread joined before the GUI thread handles an event, so the
    // item already holds the 640 frame while the notices of both are still waiting.
    std::thread([&] {
        item->SetCurrentFrame(std::make_shared<TestFrame>(1280, 720));
        item->SetCurrentFrame(std::make_shared<TestFrame>(640, 360));
    }).join();
    // Takes the picture straight from the item without running the event loop; the notices stay
    // queued until processEvents below.
    tile->TakeLatestPicture();
    EXPECT_EQ(widths, std::vector<int>{640}) << "pulled before the notices came";
    // The waiting notices run now and find the same 640 frame. The width does not change, so no
    // second entry is added.
    QCoreApplication::processEvents();
    EXPECT_EQ(widths, std::vector<int>{640}) << "the notices hand the latest, never the stale one";
    EXPECT_TRUE(tile->IsFrameAvailable());
    std::thread([&] { item->SetCurrentFrame(nullptr); }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tile->IsFrameAvailable());
}

TEST_F(StreamControllerTest, PopOutAndPinTable)
{
    // popoutStream takes the state to leave: false pops a docked stream out, true docks it.
    // togglePoppedOut goes by the present state, so two toggles end docked again.
    enum class Action { PopOut, Dock, Toggle, ToggleTwice };
    struct Case {
        const char* name;
        bool pinned;
        Action action;
        bool poppedOut;
        bool pinnedAfter;
    } cases[] = {
        {"popping out a pinned stream unpins it", true, Action::PopOut, true, false},
        {"docking again does not re-pin it", true, Action::ToggleTwice, false, false},
        {"an unpinned stream stays unpinned", false, Action::PopOut, true, false},
        {"popoutStream(true) docks", false, Action::Dock, false, false},
        {"toggle pops out", false, Action::Toggle, true, false},
        {"a docked pinned stream docked again keeps its pin", true, Action::Dock, false, true},
    };
    // Streams of earlier rows stay in the room, so the counter gives each row an identifier of its
    // own: "screen0", "screen1" and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AddStream(StreamType::Screenshare, StreamDirection::Incoming, "them", true,
                              "screen" + std::to_string(n++));
        auto tile = Tile(item);
        ASSERT_TRUE(tile);
        // The starting pin is checked as well as set. Otherwise a row that expects the stream to
        // be unpinned afterwards could pass because it never was pinned.
        tile->SetPinned(c.pinned);
        ASSERT_EQ(tile->IsPinned(), c.pinned);
        QSignalSpy poppedSpy(tile.get(), &StreamController::IsPoppedOutChanged);
        switch (c.action) {
        case Action::PopOut: tile->popoutStream(false); break;
        case Action::Dock: tile->popoutStream(true); break;
        case Action::Toggle: tile->togglePoppedOut(); break;
        case Action::ToggleTwice:
            tile->togglePoppedOut();
            tile->togglePoppedOut();
            break;
        }
        EXPECT_EQ(tile->IsPoppedOut(), c.poppedOut);
        // The tile and the stream item must agree, since the popped-out state is also read and set
        // on the item directly, as the stage lock test does.
        EXPECT_EQ(item->IsPoppedOut(), c.poppedOut);
        EXPECT_EQ(tile->IsPinned(), c.pinnedAfter);
        // One signal per real change: popping out counts 1, two toggles count 2 (out and back),
        // and docking a stream that is already docked counts 0.
        EXPECT_EQ(poppedSpy.count(), c.action == Action::ToggleTwice ? 2 : (c.poppedOut ? 1 : 0));
    }
}

TEST_F(StreamControllerTest, LockToTheStageOnlyForADockedPublisher)
{
    // All four combinations of the two conditions. Just the docked publisher may lead to a lock
    // request.
    struct Case {
        bool poppedOut;
        bool publisher;
        bool locks;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}, {true, false, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // The room is shared by all rows, so a request from an earlier row would otherwise be
        // counted in this one.
        room->locks.clear();
        auto item = AddStream(StreamType::Content, StreamDirection::Incoming, "them", c.publisher,
                              "content" + std::to_string(n++));
        auto tile = Tile(item);
        ASSERT_TRUE(tile);
        // Set on the item after the tile was made, so the tile has to go by the item's present
        // state when toggled, not by what it was at creation.
        item->SetPoppedOut(c.poppedOut);
        tile->toggleLockedVideo();
        if (c.locks) {
            ASSERT_EQ(room->locks.size(), 1u);
            // The first toggle of a stream that is not locked asks for the lock, hence true beside
            // the stream's key.
            EXPECT_EQ(room->locks[0], std::make_pair(item->GetKey(), true));
        } else {
            EXPECT_TRUE(room->locks.empty());
        }
    }
}

TEST_F(StreamControllerTest, StopTable)
{
    // The two expectations are independent. canStop is what the tile reports to the view;
    // stopsOutgoing is whether stopStream hands the key to the hook, which in these rows depends
    // on the type being something other than a remote application.
    struct Case {
        const char* name;
        StreamType type;
        StreamDirection direction;
        const char* owner;
        bool canStop;
        bool stopsOutgoing;
    } cases[] = {
        {"own outgoing camera", StreamType::Participant, StreamDirection::Outgoing, "me", true, true},
        {"own outgoing screen", StreamType::Screenshare, StreamDirection::Outgoing, "me", true, true},
        {"someone's incoming screen", StreamType::Screenshare, StreamDirection::Incoming, "them", false, true},
        {"someone's remote application", StreamType::RemoteApp, StreamDirection::Incoming, "them", false, false},
        {"own remote application, incoming", StreamType::RemoteApp, StreamDirection::Incoming, "me", true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook appends to one list for the whole test, so it is emptied before each row's
        // stop.
        stopped.clear();
        auto item = AddStream(c.type, c.direction, c.owner, true, "stop" + std::to_string(n++));
        auto tile = Tile(item);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->CanStopStream(), c.canStop);
        EXPECT_EQ(tile->IsStreamOwned(), std::string(c.owner) == "me");
        tile->stopStream();
        // Remote applications stop through their service, never as an outgoing stream.
        EXPECT_EQ(stopped, c.stopsOutgoing ? std::vector<std::string>{item->GetKey()} : std::vector<std::string>{});
    }
}

TEST_F(StreamControllerTest, OwnershipUserAndRoomAreAnnouncedWhenTheyChange)
{
    // The owner is "later" while the room's user is still "me". Changing the room's user alone
    // then turns the stream into an owned one, with nothing done to the stream.
    auto item = AddStream(StreamType::Screenshare, StreamDirection::Outgoing, "later");
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->IsStreamOwned());
    EXPECT_FALSE(tile->CanStopStream());
    QSignalSpy owned(tile.get(), &StreamController::IsStreamOwnedChanged);
    QSignalSpy canStop(tile.get(), &StreamController::CanStopStreamChanged);
    QSignalSpy user(tile.get(), &StreamController::UserIdChanged);
    QSignalSpy roomId(tile.get(), &StreamController::RoomIdChanged);
    // A counter-check: neither the user nor the room decides whether playback can be controlled,
    // so this spy must stay at 0 to the end.
    QSignalSpy playback(tile.get(), &StreamController::CanControlStreamPlaybackChanged);

    room->SetUserID(UserId("later"));
    EXPECT_TRUE(tile->IsStreamOwned());
    EXPECT_TRUE(tile->CanStopStream());
    EXPECT_EQ(tile->GetUserId(), QString::fromStdString(UserId("later")));
    EXPECT_EQ(owned.count(), 1);
    EXPECT_EQ(canStop.count(), 1);
    EXPECT_EQ(user.count(), 1);
    // A change of user must not announce the room id too; the signals are told apart here before
    // the room changes below.
    EXPECT_EQ(roomId.count(), 0);

    Backend::RoomAccessEntity::FullRoom info;
    info.id = "room-2";
    room->SetRoomInformation(info);
    EXPECT_EQ(tile->GetRoomId(), u"room-2"_qs);
    EXPECT_EQ(roomId.count(), 1);
    // Setting the same values again announces nothing.
    room->SetUserID(UserId("later"));
    room->SetRoomInformation(info);
    EXPECT_EQ(owned.count(), 1);
    EXPECT_EQ(user.count(), 1);
    EXPECT_EQ(roomId.count(), 1);
    EXPECT_EQ(playback.count(), 0);
}

TEST_F(StreamControllerTest, PropertiesByStreamKindAndDefaults)
{
    // Files, DAM and URL streams are the kinds here with playback control, and none of them is a
    // remote application.
    struct Case {
        StreamType type;
        bool canControlPlayback;
        bool remoteApp;
    } cases[] = {{StreamType::Participant, false, false}, {StreamType::File, true, false},
                 {StreamType::DAM, true, false},          {StreamType::URL, true, false},
                 {StreamType::RemoteApp, false, true},    {StreamType::Screenshare, false, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto tile = Tile(AddStream(c.type, StreamDirection::Incoming, "them", true, "kind" + std::to_string(n++)));
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->CanControlStreamPlayback(), c.canControlPlayback);
        // Read by name through the QML side. A property missing from the document gives an empty
        // QVariant, which toBool turns into false, so the remote application's row is the one that
        // proves this property exists.
        EXPECT_EQ(tile->property("isRemoteApp").toBool(), c.remoteApp);
        EXPECT_EQ(tile->property("dragAxis").toInt(), 3);
        EXPECT_EQ(tile->property("backgroundColor").value<QColor>(), QColor(Qt::transparent));
        EXPECT_EQ(tile->property("name").toString(), u"them"_qs);
        EXPECT_NE(tile->findChild<QQuickItem*>(u"streamContent"_qs), nullptr);
        // Video is drawn into the inner "streamContent" item and not over the whole tile, so the
        // render target must be that very object.
        EXPECT_EQ(tile->GetRenderTarget().item, tile->findChild<QQuickItem*>(u"streamContent"_qs));
    }
}

TEST_F(StreamControllerTest, RemoteControllersByNameInTheirOrder)
{
    // The three names come from different places: "Me Myself" from the room's own display name,
    // "Alice" from the participant stream added next, and "Unknown" stands for a user id the room
    // has no name for.
    room->SetUserDisplayName("Me Myself");
    AddStream(StreamType::Participant, StreamDirection::Incoming, "Alice");
    auto item = AddStream(StreamType::RemoteApp, StreamDirection::Incoming, "Alice", true, "browser");
    const auto service = Backend::RemoteAppService::Instance();
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    EXPECT_TRUE(tile->GetRemoteControllers().isEmpty());
    QSignalSpy changed(tile.get(), &StreamController::RemoteControllersChanged);
    // The application registers after the tile was made: the tile subscribes then, once.
    auto app = service->AddRemoteApp("app-browser", nullptr, "");
    service->RegisterRemoteAppConnected("app-browser", "room");
    // The signal is emitted by hand, and the count of 1 covers both the registration and this
    // signal.
    Q_EMIT service->RemoteAppConnected("app-browser");
    EXPECT_EQ(changed.count(), 1);
    app->remoteControlState.controllers = {UserId("Alice"), UserId("nobody"), UserId("me")};
    Q_EMIT app->RemoteControlStateChanged();
    // One state change adds one announcement, from 1 to 2. A tile subscribed twice to the
    // application would reach 3.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(tile->GetRemoteControllers(), (QStringList{u"Alice"_qs, u"Unknown"_qs, u"Me Myself"_qs}));
}

TEST_F(StreamControllerTest, HoverIsSharedThroughTheLiveRoom)
{
    auto live = LiveRoom::Create();
    auto first = StreamItem::CreateDummy(live, "dummy-1", "One");
    auto second = StreamItem::CreateDummy(live, "dummy-2", "Two");
    auto a = Tile(first);
    auto b = Tile(second);
    ASSERT_TRUE(a && b);
    // The spy sits on the second tile while the first one is written to, so what it counts has
    // travelled through the live room they share.
    QSignalSpy other(b.get(), &StreamController::MouseOverStreamsChanged);
    a->SetMouseOverStreams(true);
    EXPECT_TRUE(b->IsMouseOverStreams());
    EXPECT_EQ(other.count(), 1);
    // Outside a live room the flag reads false and writing does nothing.
    auto tile = Tile(AddStream(StreamType::Participant, StreamDirection::Incoming, "them"));
    // This tile's room is the fixture's plain test room, not a live room, so there is no shared
    // flag to write to.
    tile->SetMouseOverStreams(true);
    EXPECT_FALSE(tile->IsMouseOverStreams());
}

// A live room that keeps the error toasts it would show in its window.
class ToastRecordingRoom : public LiveRoom {
public:
    // Keeps the message and does not call the base class, so no window is needed to show it.
    void ShowErrorToast(const QString& message) override { toasts << message; }
    QStringList toasts;
};

// "Turn on audio" on another's tile whose sound cannot play here (this machine has no sound server, or
// the stream carries no sound) says why instead of doing nothing; turning it off says nothing.
TEST_F(StreamControllerTest, SoundThatCannotPlaySaysWhyWhenTurnedOn)
{
    // Built by hand because LiveRoom::Create would return a plain LiveRoom without the recording
    // override. StartInit again follows once the pointer owns the room.
    auto live = std::shared_ptr<ToastRecordingRoom>(new ToastRecordingRoom(), DeleteOnOwnThread());
    live->StartInit();
    const std::string id = StreamIdentifier(StreamType::Participant, UserId("them"), UserId("them"), {}).ToString(true);
    auto item = StreamItem::CreateIncoming(live, id, "Noor", true);
    live->AddStream(item);
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    // The precondition of the test: playback must be off at the start, or turning it on would be
    // no change and the missing sound would not come up.
    ASSERT_FALSE(tile->IsAudioPlaybackEnabled()) << "a stream without sound plays none";
    tile->SetAudioPlaybackEnabled(true);
    ASSERT_EQ(live->toasts.size(), 1);
    EXPECT_TRUE(live->toasts[0] == QStringLiteral("No sound output on this computer: the room's sound cannot play.") ||
                live->toasts[0] == QStringLiteral("This stream sends no sound."))
        << live->toasts[0].toStdString();
    tile->SetAudioPlaybackEnabled(false);
    EXPECT_EQ(live->toasts.size(), 1);
    // The tile goes before the room is terminated, so it never has to work with a room that has
    // already ended.
    tile.reset();
    live->Terminate();
}

TEST_F(StreamControllerTest, ScreenshotsOfTilesMenuAndTheForensicFailure)
{
    // The chrome only: the software back end draws no video.
    QQuickWindow window;
    window.resize(1320, 400);
    // Nearly black but not quite: the later check expects pure black inside the failure panel, and
    // a bare window background of 0f0f0f could not satisfy it.
    window.setColor(QColor("#0f0f0f"));
    auto camera = AddStream(StreamType::Participant, StreamDirection::Incoming, "Alice Example");
    // With its video turned off the camera tile falls back to its initials, which gives the
    // screenshot something to show without a frame.
    camera->SetVideoDisplayEnabled(false);
    auto content = AddStream(StreamType::Screenshare, StreamDirection::Incoming, "Alice's screen", true, "screen");
    auto third = AddStream(StreamType::File, StreamDirection::Incoming, "Bob Example", true, "file");
    std::unique_ptr<StreamController> tiles[] = {Tile(camera), Tile(content), Tile(third)};
    // Places the tiles at x = 10, 450 and 890. Each is 426 wide, so the last ends at 1316, just
    // inside the window's 1320. The window is declared before the tiles and so outlives them.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tiles[i]);
        tiles[i]->setParentItem(window.contentItem());
        tiles[i]->setPosition(QPointF(10 + i * 440, 10));
        tiles[i]->setSize(QSizeF(426, 240));
    }
    tiles[0]->SetPinned(true);
    // The menu of the first tile open, in its own window.
    auto* menu = tiles[0]->findChild<QQuickItem*>(u"streamMenuLoader"_qs);
    ASSERT_NE(menu, nullptr);
    menu->setVisible(true);
    auto* menuWindow = qobject_cast<QQuickWindow*>(menu->property("item").value<QObject*>());
    ASSERT_NE(menuWindow, nullptr);
    // The room's watermark failing: every non-camera tile shows the panel, its stream blocked.
    const auto watermark = room->GetForensicWatermark();
    ASSERT_TRUE(watermark);
    // Put in place before the watermark is enabled, so that a fetch started by enabling already
    // meets the failure. The returned future is finished and carries the exception, which is
    // rethrown when its result is read.
    watermark->SetFetchForTesting([](const std::string&) {
        QPromise<std::vector<Backend::WatermarkEntity>> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("no watermark")));
        promise.finish();
        return promise.future();
    });
    watermark->SetEnabled(true);
    // The failure is waited for, not read at once, because it may arrive through the event loop.
    // The checks that follow depend on it.
    ASSERT_TRUE(WaitFor([&] { return watermark->IsFailed(); }));
    EXPECT_TRUE(content->IsStreamBlocked());
    auto* failure = tiles[1]->findChild<QQuickItem*>(u"forensicWatermarkFailure"_qs);
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->isVisible());
    EXPECT_FALSE(tiles[0]->findChild<QQuickItem*>(u"forensicWatermarkFailure"_qs)->isVisible());
    window.show();
    const QImage image = window.grabWindow();
    ASSERT_FALSE(image.isNull());
    // The failure panel is black; the camera tile shows its initials circle.
    EXPECT_EQ(image.pixelColor(tiles[1]->x() + 20, tiles[1]->y() + 200).rgb() & 0xffffff, 0u);
    // For the pixel check above, the second tile at (450, 10) gives the point (470, 210). The mask
    // drops the alpha byte, so an opaque black compares equal to 0.
    const QString dir = QStringLiteral(HALVOREN_SCREENSHOT_DIR);
    // Saving an image does not create folders, so a missing directory would make both saves fail.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + u"/StreamTiles.png"_qs));
    // The menu window takes its size a little after it opens. Grabbing it sooner could give an
    // empty or cut-off picture.
    ASSERT_TRUE(WaitFor([&] { return menuWindow->width() > 100 && menuWindow->height() > 100; }));
    const QImage menuImage = menuWindow->grabWindow();
    ASSERT_FALSE(menuImage.isNull());
    EXPECT_TRUE(menuImage.save(dir + u"/StreamMenu.png"_qs));
}

TEST_F(StreamControllerTest, AnOpenInfoPanelIsFedThroughTheRoomsMetadataManager)
{
    TableRenderHost window;
    auto item = AddStream(StreamType::Screenshare, StreamDirection::Incoming, "them");
    auto tile = Tile(item);
    ASSERT_TRUE(tile);
    const auto manager = room->GetVideoFrameMetadataManager();
    ASSERT_TRUE(manager);
    const std::string id = item->GetID().ToString(true);
    // Fed to the manager under the stream's identifier, as the room would do. The widths differ
    // from step to step, so a value read back shows which feed last got through.
    Halvoren::VideoPresentationMetadata fed;
    fed.sourceWidth = 7680;
    fed.sourceHeight = 4320;
    // Two panels open: the manager reaches the handler they read until the last one closes.
    StreamInfoPanelController first, second;
    tile->initializeStreamInfoPanel(&first);
    tile->initializeStreamInfoPanel(&second);
    auto handler = tile->GetVideoFrameMetadataHandler();
    ASSERT_TRUE(handler);
    manager->SetMetadata(id, fed);
    ASSERT_TRUE(handler->GetMetadata());
    EXPECT_EQ(handler->GetMetadata()->sourceWidth, 7680);
    // Shown in a window with the panels open: the window's display has a handler of its own, and the
    // panels read that one from then on.
    tile->SetVulkanWindow(&window, false);
    // Fetched again because setting the window changed which handler the tile uses; the pointer
    // from before would no longer show what is fed.
    handler = tile->GetVideoFrameMetadataHandler();
    fed.sourceWidth = 5120;
    fed.sourceHeight = 2880;
    manager->SetMetadata(id, fed);
    for (const StreamInfoPanelController* panel : {&first, &second})
        EXPECT_EQ(panel->GetSourceResolution()->GetValue().toStdString(), "5120\u00d72880");
    // One of two panels closes. The next feed, 3840, must still reach the handler because the
    // second panel reads it.
    tile->resetStreamInfoPanel(&first);
    fed.sourceWidth = 3840;
    manager->SetMetadata(id, fed);
    EXPECT_EQ(handler->GetMetadata()->sourceWidth, 3840);
    tile->resetStreamInfoPanel(&second);
    fed.sourceWidth = 1920;
    manager->SetMetadata(id, fed);
    // With the last panel closed the feed of 1920 no longer arrives, and the handler keeps the
    // 3840 from before.
    EXPECT_EQ(handler->GetMetadata()->sourceWidth, 3840);
}

} // namespace

// A tile that goes while its info panel is open leaves nothing registered with the room's metadata
// manager, however many panels were open.
TEST_F(StreamControllerTest, ATileLeavingWithItsInfoPanelOpenLeavesNoHandlerBehind)
{
    const auto manager = room->GetVideoFrameMetadataManager();
    ASSERT_TRUE(manager);
    struct Case {
        const char* name;
        int panels;
    } cases[] = {
        {"one panel open", 1},
        {"two panels open", 2},
    };
    // Each row's stream gets another owner, "a1" and then "a2". The core is the same in both, so
    // the owner is what keeps the identifiers apart.
    int owner = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = AddStream(StreamType::Screenshare, StreamDirection::Incoming, "a" + std::to_string(++owner));
        const std::string id = item->GetID().ToString(true);
        auto tile = Tile(item);
        ASSERT_TRUE(tile);
        // The panels are declared outside the tile and are still alive when it is reset, which is
        // the situation under test: nobody closes them first.
        StreamInfoPanelController panels[2];
        for (int i = 0; i < c.panels; ++i)
            tile->initializeStreamInfoPanel(&panels[i]);
        const auto handler = tile->GetVideoFrameMetadataHandler();
        ASSERT_TRUE(handler);
        // Feeds a width through the manager and tells whether the handler now holds it. Calls need
        // different widths: the handler keeps its last value, so feeding 100 again would look as
        // if it had arrived.
        const auto reached = [&](int width) {
            Halvoren::VideoPresentationMetadata fed;
            fed.sourceWidth = width;
            manager->SetMetadata(id, fed);
            return handler->GetMetadata() && handler->GetMetadata()->sourceWidth == width;
        };
        // Shows that the handler is registered while the tile lives. Without this, the false
        // result after the reset would prove nothing.
        ASSERT_TRUE(reached(100));
        tile.reset();
        EXPECT_FALSE(reached(400));
    }
}

// The tile document is loaded ahead on the engine's loader thread: a component asked for later finds it
// compiled at once, where an engine without the preload still has it to load.
TEST_F(StreamControllerTest, APreloadedTileDocumentIsReadyForTheFirstTile)
{
    // Each pass has an engine of its own, so a document compiled in one pass cannot make the other
    // look preloaded.
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "not preloaded");
        QQmlEngine fresh;
        GUI::PrepareQmlEngine(fresh);
        if (preloaded) {
            StreamController::PreloadDocument(&fresh);
            StreamController::PreloadDocument(&fresh); // a second call adds nothing
            // Preloads are found as components that are direct children of the engine. One child
            // after two calls shows that the second call made no further component.
            const auto preloads = fresh.findChildren<QQmlComponent*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_EQ(preloads.size(), 1);
            ASSERT_TRUE(WaitFor([&] { return !preloads.front()->isLoading(); }, 30000));
            ASSERT_TRUE(preloads.front()->isReady()) << preloads.front()->errorString().toStdString();
        }
        // An asynchronous component is ready at once only if its document is already compiled in
        // this engine, so isReady straight after construction tells the two cases apart.
        QQmlComponent later(&fresh, QUrl(QString::fromLatin1(StreamController::kDocument)), QQmlComponent::Asynchronous);
        EXPECT_EQ(later.isReady(), preloaded);
        if (!preloaded) {
            // Lets the load finish before the component and its engine are destroyed, and shows
            // that the document does load without the preload, only later.
            ASSERT_TRUE(WaitFor([&] { return !later.isLoading(); }, 30000));
        }
    }
}
