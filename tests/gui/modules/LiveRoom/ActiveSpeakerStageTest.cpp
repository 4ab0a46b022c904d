// The stage of the live room screen: the frame of the staged video inside the stage's area (its
// aspect ratio, 16:9 until the first picture's size, a narrow content video padded to about 520
// wide), which tile is staged and when that is announced, the stage following the room's primary
// stream as an extra render target of that stream's tile, the previous tile's target cleared, and the
// overlays and play-bar row laid over the staged stream.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QDir>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "Utils.h"
#include "gui/modules/Room/TestRoom.h"
#include "modules/LiveRoom/ActiveSpeakerWrapperController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/PlayBar/PlayBarController.h"
#include "modules/Watermark/WatermarkOverlayController.h"
#include "support/WaitFor.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/Stream/StreamController.h"
#include "modules/Thumbnails/ThumbnailsController.h"

using namespace Halvoren;
using namespace Halvoren::Test;

namespace {

TEST(StageFrameTest, FrameInsideTheArea)
{
    struct Case {
        const char* what;
        QSizeF area;
        double ratio, margin;
        bool content, fullScreen;
        QSizeF frame;
        double horizontalMargin;
    };
    const Case cases[] = {
        // 388 * 4/3 = 517.3 < 520: 2 more on each side.
        {"4:3 content in 400 high", {1000, 400}, 4.0 / 3.0, 6, true, false, {518 + 12 + 4, 400}, 2},
        {"4:3 camera in 400 high", {1000, 400}, 4.0 / 3.0, 6, false, false, {518 + 12, 400}, 0},
        {"4:3 content in full screen", {1000, 400}, 4.0 / 3.0, 0, true, true, {534, 400}, 0},
        {"16:9 in a wide area: the height decides", {1600, 600}, 16.0 / 9.0, 6, true, false, {1046 + 12, 600}, 0},
        {"16:9 in a tall area: the width decides", {800, 1000}, 16.0 / 9.0, 6, false, false, {800, 444 + 12}, 0},
        {"a narrow content video padded to 520", {1000, 300}, 0.5, 6, true, false, {144 + 12 + 2 * 188, 300}, 188},
    };
    for (const Case& c : cases) {
        const StageFrame frame = StageFrame::Compute(c.area, c.ratio, c.margin, c.content, c.fullScreen);
        EXPECT_EQ(frame.size, c.frame) << c.what << ": " << frame.size.width() << "x" << frame.size.height();
        EXPECT_EQ(frame.horizontalMargin, c.horizontalMargin) << c.what;
    }
}

class ActiveSpeakerStageTest : public testing::Test {
protected:
    void SetUp() override
    {
        GUI::PrepareQmlEngine(engine);
        room = TestRoom::Create();
        room->SetUserID(UserId("me"));
        QQmlComponent component(&engine, QUrl(u"qrc:/halvoren/gui/components/LiveRoom/LiveRoomView.qml"_qs));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        screen.reset(qobject_cast<LiveRoomViewController*>(component.beginCreate(engine.rootContext())));
        ASSERT_TRUE(screen);
        component.completeCreate();
        screen->setSize(QSizeF(1296, 736));
        thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
        ASSERT_NE(thumbnails, nullptr);
        room->AddIncoming(alice, "Alice");
        room->AddIncoming(bob, "Bob");
        thumbnails->Bind(room->GetParts(), nullptr);
        screen->FollowPrimaryStream(room);
        stage = screen->GetActiveSpeakerWrapper();
        ASSERT_NE(stage, nullptr);
    }

    void Primary(const std::string& id)
    {
        const std::string previous = room->primaryStream;
        room->primaryStream = id;
        Q_EMIT room->PrimaryStreamChanged(id, previous);
        QCoreApplication::processEvents();
    }
    // The stage's document, which lays the frame around the stage's item.
    QQuickItem* Document() { return stage->parentItem()->parentItem(); }
    // The stage shown whatever the room's layout (the screen's own bindings would wait for a stage layout
    // and people in the room), so that what the stage itself shows can be read.
    void ShowStage()
    {
        for (QQuickItem* item = Document(); item; item = item->parentItem())
            item->setProperty("visible", true);
    }
    QQuickItem* Part(const char* name) { return stage->findChild<QQuickItem*>(QLatin1String(name)); }
    QQuickItem* TargetOf(const std::string& id) { return thumbnails->GetStreamController(id)->GetAdditionalRenderTarget().item; }

    const std::string alice = ParticipantId("alice"), bob = ParticipantId("bob");
    QQmlEngine engine;
    std::shared_ptr<TestRoom> room;
    std::unique_ptr<LiveRoomViewController> screen;
    ThumbnailsController* thumbnails = nullptr;
    ActiveSpeakerWrapperController* stage = nullptr;
};

TEST_F(ActiveSpeakerStageTest, TheRenderTargetFollowsThePrimaryStream)
{
    EXPECT_EQ(stage->GetStreamController(), nullptr);
    Primary(alice);
    ASSERT_EQ(stage->GetStreamController(), thumbnails->GetStreamController(alice));
    EXPECT_EQ(TargetOf(alice), stage);
    EXPECT_EQ(thumbnails->GetStreamController(alice)->GetAdditionalRenderTarget().scaleMode, kFrameScaleModeFit);

    // The same stream again clears nothing and announces nothing.
    QSignalSpy staged(stage, &ActiveSpeakerWrapperController::StreamControllerChanged);
    Primary(alice);
    EXPECT_EQ(TargetOf(alice), stage);
    EXPECT_EQ(staged.count(), 0);

    Primary(bob);
    EXPECT_EQ(stage->GetStreamController(), thumbnails->GetStreamController(bob));
    EXPECT_EQ(TargetOf(bob), stage);
    EXPECT_EQ(TargetOf(alice), nullptr);

    // No primary stream (the grid): the stage empties and no tile draws into it.
    Primary("");
    EXPECT_EQ(stage->GetStreamController(), nullptr);
    EXPECT_EQ(TargetOf(bob), nullptr);

    // A primary stream whose tile comes later takes the stage once the tile is made.
    const std::string carol = ParticipantId("carol");
    Primary(carol);
    EXPECT_EQ(stage->GetStreamController(), nullptr);
    room->AddIncoming(carol, "Carol");
    QCoreApplication::processEvents();
    ASSERT_NE(thumbnails->GetStreamController(carol), nullptr);
    EXPECT_EQ(stage->GetStreamController(), thumbnails->GetStreamController(carol));
    EXPECT_EQ(TargetOf(carol), stage);
}

TEST_F(ActiveSpeakerStageTest, TheStagedTileItsShapeAndItsEnd)
{
    // Staged by hand here: the screen stops following the room's choice.
    screen->FollowPrimaryStream(nullptr);
    StreamController* tile = thumbnails->GetStreamController(alice);
    QSignalSpy staged(stage, &ActiveSpeakerWrapperController::StreamControllerChanged);
    QSignalSpy ratio(stage, &ActiveSpeakerWrapperController::AspectRatioChanged);
    stage->SetStreamController(tile);
    EXPECT_EQ(staged.count(), 1);
    // No picture yet: 16:9; the first real size sets the ratio.
    EXPECT_FLOAT_EQ(stage->GetAspectRatio(), 16.0f / 9.0f);
    EXPECT_FALSE(stage->IsContentStream());
    stage->SetStreamController(tile);
    EXPECT_EQ(staged.count(), 1);
    room->GetStream(alice)->SetCurrentFrame(std::make_shared<TestFrame>(640, 480));
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(stage->GetAspectRatio(), 4.0f / 3.0f);
    const int ratioChanges = ratio.count();

    // Null: announced, shape and kind kept.
    stage->SetStreamController(nullptr);
    EXPECT_EQ(staged.count(), 2);
    EXPECT_FLOAT_EQ(stage->GetAspectRatio(), 4.0f / 3.0f);
    EXPECT_EQ(ratio.count(), ratioChanges);

    // A content stream; the removal of another stream changes nothing, its own clears the stage.
    room->AddIncoming(ScreenshareId("s", "bob"), "Bob's screen");
    StreamController* screenTile = thumbnails->GetStreamController(ScreenshareId("s", "bob"));
    ASSERT_NE(screenTile, nullptr);
    stage->SetStreamController(screenTile);
    EXPECT_TRUE(stage->IsContentStream());
    stage->RemoveStreamIfExists(alice);
    EXPECT_EQ(stage->GetStreamController(), screenTile);
    stage->RemoveStreamIfExists(ScreenshareId("s", "bob"));
    EXPECT_EQ(stage->GetStreamController(), nullptr);

    // The staged tile destroyed: the stage reads empty and says so.
    stage->SetStreamController(tile);
    const int before = staged.count();
    room->RemoveStream(alice);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stage->GetStreamController(), nullptr);
    EXPECT_GT(staged.count(), before);
}

// Each overlay is there for the staged stream, and shows only over the kinds of stream it is for.
TEST_F(ActiveSpeakerStageTest, TheOverlaysServeTheStagedStream)
{
    ShowStage();
    for (const char* name : {"stageDebugOverlay", "stageActivityIcons", "stageRemoteAppInput", "stageAppLogo"})
        ASSERT_NE(Part(name), nullptr) << name;
    QQuickItem* parent = Document();
    parent->setProperty("streamAppLogoPath", u"qrc:/icons/mix-sound.svg"_qs);
    const std::string asset = AssetId("asset", "bob");
    const std::string remoteApp = StreamIdentifier(StreamType::RemoteApp, "app", UserId("bob"), {}).ToString(true);
    room->AddIncoming(asset, "Bob's asset");
    room->AddIncoming(remoteApp, "Bob's application");
    struct Case {
        std::string stream;
        bool logo, remoteInput;
    };
    const Case cases[] = {{alice, false, false}, {asset, true, false}, {remoteApp, false, true}};
    for (const Case& c : cases) {
        Primary(c.stream);
        StreamController* tile = thumbnails->GetStreamController(c.stream);
        ASSERT_EQ(stage->GetStreamController(), tile) << c.stream;
        parent->setProperty("overlayVisible", true);
        for (const char* name : {"stageDebugOverlay", "stageActivityIcons", "stageRemoteAppInput"})
            EXPECT_EQ(Part(name)->property("streamController").value<QObject*>(), tile) << name << " " << c.stream;
        EXPECT_EQ(Part("stageAppLogo")->isVisible(), c.logo) << c.stream;
        EXPECT_EQ(Part("stageRemoteAppInput")->isVisible(), c.remoteInput) << c.stream;
        // The overlays gone, so is the logo.
        parent->setProperty("overlayVisible", false);
        EXPECT_FALSE(Part("stageAppLogo")->isVisible()) << c.stream;
    }

    // The watermarks follow the primary stream and cover the part of the stage its picture fills.
    auto* watermark = stage->findChild<WatermarkOverlayController*>(u"watermarkOverlayController"_qs);
    ASSERT_NE(watermark, nullptr);
    room->GetStream(alice)->SetCurrentFrame(std::make_shared<TestFrame>(640, 480));
    Primary(alice);
    QCoreApplication::processEvents();
    const QSizeF size = watermark->GetVideoSize();
    EXPECT_NEAR(size.width() / size.height(), 4.0 / 3.0, 0.01);
    EXPECT_LE(size.height(), stage->height());
    Primary("");
    EXPECT_EQ(watermark->GetVideoSize(), QSizeF(-1, -1));
}

// The play-bar row over a content stream: the wheel while it buffers, the user's own device switches
// beside the bar in full screen only, the row fading once the pointer rests there, and a camera taking
// the stage ends full screen.
TEST_F(ActiveSpeakerStageTest, ThePlayBarRowInAndOutOfFullScreen)
{
    ShowStage();
    screen->FollowPrimaryStream(nullptr);
    const std::shared_ptr<LiveRoom> live = LiveRoom::Create();
    live->StartInit();
    stage->SetLiveRoom(live);
    ASSERT_NE(stage->GetMainDeviceStateController(), nullptr);
    QQuickItem* parent = Document();
    parent->setProperty("overlayVisible", true);
    room->AddIncoming(ScreenshareId("s", "bob"), "Bob's screen");
    stage->SetStreamController(thumbnails->GetStreamController(ScreenshareId("s", "bob")));
    ASSERT_TRUE(stage->IsContentStream());
    auto* bar = stage->findChild<PlayBarController*>(u"playBarController"_qs);
    ASSERT_NE(bar, nullptr);
    QQuickItem* row = Part("playBarContainer");
    QQuickItem* devices = Part("stageDeviceActions");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(devices, nullptr);
    ASSERT_NE(Part("stageLoadingWheel"), nullptr);

    EXPECT_FALSE(Part("stageLoadingWheel")->isVisible());
    bar->SetBuffering(true);
    EXPECT_TRUE(Part("stageLoadingWheel")->isVisible());
    bar->SetBuffering(false);
    EXPECT_TRUE(WaitFor([&] { return row->opacity() == 1.0; }, 5000)) << row->opacity();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(devices->property("active").toBool());

    bar->SetFullScreen(true);
    EXPECT_TRUE(devices->property("active").toBool());
    EXPECT_NE(devices->property("item").value<QObject*>(), nullptr);
    {
        // How the stage looks in full screen, the pointer just moved: the shot to look at.
        QQuickWindow window;
        window.resize(screen->size().toSize());
        screen->setParentItem(window.contentItem());
        // Past the entry fade's black cover.
        for (const char* cover : {"enterTransition", "animationOverlay"})
            if (auto* item = screen->findChild<QQuickItem*>(QLatin1String(cover)))
                item->setProperty("visible", false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        EXPECT_TRUE(window.grabWindow().save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/stage-full-screen.png")));
        screen->setParentItem(nullptr);
    }
    // Nothing moves over the stage: the row fades, and its bar no longer takes clicks.
    EXPECT_TRUE(WaitFor([&] { return row->opacity() == 0.0; }, 5000)) << row->opacity();
    EXPECT_FALSE(bar->isVisible());

    // Back from full screen the row shows again, without the device switches.
    bar->SetFullScreen(false);
    EXPECT_TRUE(WaitFor([&] { return row->opacity() == 1.0; }, 5000)) << row->opacity();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(devices->property("active").toBool());

    bar->SetFullScreen(true);
    stage->SetStreamController(thumbnails->GetStreamController(alice));
    EXPECT_FALSE(bar->IsFullScreen());
    EXPECT_TRUE(WaitFor([&] { return row->opacity() == 0.0; }, 5000)) << row->opacity();
    EXPECT_FALSE(bar->isVisible());
    stage->SetLiveRoom({});
    live->Terminate();
}

// A stage narrower than 500 keeps its play-bar row at the left, 12 from the frame's edge.
TEST_F(ActiveSpeakerStageTest, ANarrowStageKeepsThePlayBarRowLeft)
{
    ShowStage();
    screen->FollowPrimaryStream(nullptr);
    room->AddIncoming(ScreenshareId("s", "bob"), "Bob's screen");
    stage->SetStreamController(thumbnails->GetStreamController(ScreenshareId("s", "bob")));
    QQuickItem* row = Part("playBarContainer");
    ASSERT_NE(row, nullptr);
    for (const double width : {1296.0, 450.0}) {
        screen->setWidth(width);
        const bool narrow = width < 500;
        EXPECT_TRUE(WaitFor([&] { return (stage->width() < 500) == narrow; }, 5000)) << stage->width();
        const auto left = [&] { return narrow ? 12 : (stage->width() - row->width()) / 2; };
        EXPECT_TRUE(WaitFor([&] { return std::abs(row->x() - left()) <= 1; }, 5000))
            << width << ": " << row->x() << " for " << left();
    }
}

} // namespace
