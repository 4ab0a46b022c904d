// The live room's tool bar in the real main window on lavapipe under Xvfb, in a room of the service on
// Janus in the test's network namespace, with Bob as a second participant: the host's "Mute everyone"
// from the admin menu reaches Bob; Bob muting everyone turns the host's microphone off, which its
// tool bar button and its own tile show; the layout button opens and closes the layout panel; the
// stream source menu and a link modal show. The bar and its menus are saved as pictures along the way.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "gui/modules/LiveRoom/LiveRoomSuite.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"
#include "modules/DrawSidePanel/DrawSidePanelController.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/TopMenu/TopMenuController.h"
#include "room/stream/ScreenCapturePreview.h"
#include "modules/ToolBar/ToolBarController.h"
#include "modules/Thumbnails/ThumbnailsController.h"
#include "support/XWindowClient.h"
#include "support/gui/PersonAtTheScreen.h"
#include "support/gui/WindowImage.h"
#include "windows/MainWindow/MainWindow.h"
#include "modules/RoomDialogs/RoomDialogs.h"

namespace Halvoren::Test {
namespace {

class LiveRoomControlsTest : public DrawnServiceRoomSuite<LiveRoomControlsTest> {
protected:
    QPoint Centre(QQuickItem* item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void Save(MainWindow& window, const char* name)
    {
        QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
        // The window's own picture, read back from the X server: Vulkan under the QML.
        // Waited for until the tool bar's light icons show: the first presents can still be black.
        QImage image;
        const auto lit = [&] {
            image = ReadWindowImage(window.winId(), QRect(0, 0, window.width(), window.height()));
            if (image.isNull())
                return false;
            int light = 0;
            for (int y = image.height() - 100; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    light += qGray(image.pixel(x, y)) > 170;
            return light > 50;
        };
        EXPECT_TRUE(WaitFor(lit, 15000)) << name << ": the window shows no tool bar";
        // A menu just opened fades in over a few frames.
        QTest::qWait(400);
        lit();
        image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + QString::fromUtf8(name) + QStringLiteral(".png"));
    }
    // Rests the pointer on an item until the popup it opens is open.
    bool Hover(MainWindow& window, QQuickItem* item, QObject* popup)
    {
        QTest::mouseMove(&window, Centre(item) + QPoint(1, 0));
        QTest::mouseMove(&window, Centre(item));
        return WaitFor([&] { return popup->property("opened").toBool(); }, 5000);
    }
};

TEST_F(LiveRoomControlsTest, MuteEveryoneReachesTheOthersAndTheirMuteShowsOnTheOwnMicrophone)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    TokenConnectionParameters token;
    token.authToken = Backend::AuthToken{Backend::AuthTokenType::Bearer, "access-token-of-bob"};
    auto other = JoinOther("bob", 0, token);
    const std::string bob = ParticipantId("bob");
    ASSERT_TRUE(WaitFor([&] { return room->HasStream(bob); }, 20000)) << log.Text();
    CountingStatusListener bobListener;
    other->AddRoomStatusListener(&bobListener);

    auto window = MainWindow::Create(0ULL);
    // The pointer starts away from every control: nothing is hovered while the window maps.
    QCursor::setPos(QPoint(5, 5));
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    auto* screen = LiveRoomViewController::Create(window, room);
    ASSERT_NE(screen, nullptr);
    auto* bar = screen->GetToolBar();
    ASSERT_NE(bar, nullptr);
    auto* thumbnails = screen->findChild<ThumbnailsController*>(u"thumbnailsController"_qs);
    ASSERT_NE(thumbnails, nullptr);
    ASSERT_TRUE(WaitFor([&] { return thumbnails->GetTileCount() == 2; }, 20000)) << log.Text();
    ASSERT_NE(bar->GetMainDeviceStateController(), nullptr) << "the bar has the room's device switches";

    // The microphone button, and the microphone on.
    QQuickItem* mic = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (mic = screen->findChild<QQuickItem*>(u"micButton"_qs)) != nullptr; }, 5000))
        << "the device row is loaded";
    MainDeviceStateController* devices = bar->GetMainDeviceStateController();
    ASSERT_FALSE(devices->IsMicNone()) << "the generated camera has a microphone";
    if (!devices->IsMicEnabled())
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(mic));
    ASSERT_TRUE(WaitFor([&] { return devices->IsMicEnabled(); }, 5000));
    EXPECT_FALSE(mic->property("buttonDown").toBool());
    Save(*window, "live-room-tool-bar");

    // The host's admin menu: "Mute everyone" reaches Bob.
    auto* admin = screen->findChild<QQuickItem*>(u"adminButton"_qs);
    auto* adminMenu = screen->findChild<QObject*>(u"adminMenu"_qs);
    ASSERT_NE(admin, nullptr);
    ASSERT_NE(adminMenu, nullptr);
    ASSERT_TRUE(bar->IsAdminMenuAvailable()) << "the host may mute everyone";
    ASSERT_TRUE(Hover(*window, admin, adminMenu)) << "hovering Admin opens its menu";
    auto* muteRow = adminMenu->findChild<QQuickItem*>(u"muteEveryoneRow"_qs);
    auto* endRow = adminMenu->findChild<QQuickItem*>(u"endSessionRow"_qs);
    ASSERT_NE(muteRow, nullptr);
    ASSERT_NE(endRow, nullptr);
    // The menu laid out: its rows one below the other, as a person sees them before aiming.
    ASSERT_TRUE(WaitFor([&] { return muteRow->isVisible() && endRow->y() >= muteRow->y() + muteRow->height(); }, 5000));
    Save(*window, "live-room-admin-menu");
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(muteRow));
    ASSERT_TRUE(WaitFor([&] { return bobListener.muted == 1; }, 20000)) << "Bob is muted\n" << log.Text();
    EXPECT_TRUE(devices->IsMicEnabled()) << "the host who muted everyone keeps the own microphone";

    // Bob mutes everyone: the host's microphone goes off, and its button and own tile show it.
    other->MuteAll();
    ASSERT_TRUE(WaitFor([&] { return !devices->IsMicEnabled(); }, 20000)) << "the host is muted\n" << log.Text();
    EXPECT_TRUE(WaitFor([&] { return mic->property("buttonDown").toBool(); }, 2000)) << "the button shows it";
    const auto own = room->GetLocalParticipantStream();
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->IsAudioCaptureEnabled(false)) << "the own tile reads it off";
    QTest::mouseMove(window.get(), QPoint(5, 5));
    QTest::qWait(300);
    Save(*window, "live-room-muted-by-moderation");

    // The microphone comes back with a click on its button.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(mic));
    EXPECT_TRUE(WaitFor([&] { return devices->IsMicEnabled(); }, 5000));

    // The layout menu on hover; a click on the button opens the layout panel.
    auto* layout = screen->findChild<QQuickItem*>(u"layoutButton"_qs);
    auto* layoutMenu = screen->findChild<QObject*>(u"layoutMenu"_qs);
    ASSERT_NE(layout, nullptr);
    ASSERT_NE(layoutMenu, nullptr);
    ASSERT_TRUE(Hover(*window, layout, layoutMenu));
    Save(*window, "live-room-layout-menu");
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(layout));
    auto* panel = screen->findChild<QQuickItem*>(u"layoutOptions"_qs);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(WaitFor([&] { return panel->isVisible(); }, 5000));
    Save(*window, "live-room-layout-options");

    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, Centre(layout));
    ASSERT_TRUE(WaitFor([&] { return !panel->isVisible(); }, 5000)) << "a second click hides the panel";

    // The stream source menu, and a link modal of the remote apps over the room.
    auto* stream = screen->findChild<QQuickItem*>(u"streamButton"_qs);
    auto* streamMenu = screen->findChild<QObject*>(u"streamMenu"_qs);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(streamMenu, nullptr);
    ASSERT_TRUE(Hover(*window, stream, streamMenu));
    auto* ndiRow = streamMenu->findChild<QQuickItem*>(u"ndiRow"_qs);
    ASSERT_NE(ndiRow, nullptr);
    EXPECT_TRUE(ndiRow->isEnabled()) << "no NDI stream runs";
    Save(*window, "live-room-stream-menu");
    QTest::mouseMove(window.get(), QPoint(5, 5));
    ASSERT_TRUE(WaitFor([&] { return !streamMenu->property("visible").toBool(); }, 5000)) << "the menu closes by itself";
    auto* linkModal = screen->findChild<QObject*>(u"frameIoModal"_qs);
    ASSERT_NE(linkModal, nullptr);
    QMetaObject::invokeMethod(linkModal, "open");
    ASSERT_TRUE(WaitFor([&] { return linkModal->property("opened").toBool(); }, 5000));
    Save(*window, "live-room-link-modal");
    QMetaObject::invokeMethod(linkModal, "closeModal");

    // The top bar: the room's name, the signed-in user and their menus, one at a time.
    auto* topMenu = screen->findChild<TopMenuController*>(u"topMenuController"_qs);
    ASSERT_NE(topMenu, nullptr);
    EXPECT_EQ(topMenu->GetRoomName(), QString::fromStdString(room->GetRoomName()));
    EXPECT_NE(topMenu->GetStream(), nullptr) << "the connection menu follows the own camera";
    const struct {
        const char* trigger;
        const char* menu;
        const char* picture;
    } menus[] = {
        {"topMenuRoomName", "roomMenu", "live-room-top-room-menu"},
        {"linkButton", "linkMenu", "live-room-top-link-menu"},
        {"connectionButton", "connectionMenu", "live-room-top-connection-menu"},
        {"topMenuUserName", "userMenu", "live-room-top-user-menu"},
    };
    QObject* previous = nullptr;
    for (const auto& m : menus) {
        auto* trigger = topMenu->findChild<QQuickItem*>(QString::fromUtf8(m.trigger));
        auto* menu = topMenu->findChild<QObject*>(QString::fromUtf8(m.menu));
        ASSERT_TRUE(trigger && menu) << m.trigger;
        ASSERT_GT(trigger->width(), 0) << m.trigger;
        ASSERT_TRUE(Hover(*window, trigger, menu)) << m.trigger;
        if (previous) {
            EXPECT_FALSE(previous->property("opened").toBool()) << "the bar opens one menu at a time";
        }
        Save(*window, m.picture);
        previous = menu;
    }
    QTest::mouseMove(window.get(), QPoint(640, 400));

    other->RemoveRoomStatusListener(&bobListener);
    window->hide();
}

// The room keeps one modal of each kind: a second NDI or DeckLink modal replaces the first, the
// screen-share modal comes and goes with its
// capture preview, and the bar's source rows open the room's modals.
TEST_F(LiveRoomControlsTest, TheRoomKeepsOneModalOfEachKind)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    auto window = MainWindow::Create(0ULL);
    QCursor::setPos(QPoint(5, 5));
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    // The window's own room: a source modal is made only for it.
    window->AdoptLiveRoom(room);
    room->CreateLiveRoomView(window);
    auto* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    using Kind = RoomDialogs::SourceModal;
    const auto gone = [](const QPointer<QQuickItem>& item) { return WaitFor([&] { return item.isNull(); }, 5000); };

    for (const Kind kind : {Kind::NDI, Kind::DeckLink}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const auto show = [&] { kind == Kind::NDI ? room->GetRoomDialogs()->ShowNDIModal() : room->GetRoomDialogs()->ShowDeckLinkModal(); };
        show();
        QPointer<QQuickItem> first = room->GetRoomDialogs()->GetSourceModal(kind);
        ASSERT_FALSE(first.isNull());
        show();
        QPointer<QQuickItem> second = room->GetRoomDialogs()->GetSourceModal(kind);
        ASSERT_FALSE(second.isNull());
        EXPECT_NE(first, second);
        EXPECT_TRUE(gone(first)) << "the first one goes before the second comes";
        // Its own OK closes it through the room.
        ASSERT_TRUE(QMetaObject::invokeMethod(second, "closeModal"));
        EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(kind), nullptr);
        EXPECT_TRUE(gone(second));
    }

    // The bar's NDI row opens the room's NDI modal.
    screen->GetToolBar()->showNDIStreamModal();
    EXPECT_NE(room->GetRoomDialogs()->GetSourceModal(Kind::NDI), nullptr);
    room->GetRoomDialogs()->CloseSourceModal(Kind::NDI);

    // The screen-share modal comes with an empty preview, and its close drops it, modal or not.
    room->GetRoomDialogs()->ShowScreenshareModal();
    EXPECT_NE(room->GetRoomDialogs()->GetSourceModal(Kind::Screenshare), nullptr);
    EXPECT_NE(room->GetScreenCapturePreview(), nullptr);
    room->GetRoomDialogs()->CloseScreenshareModal();
    EXPECT_EQ(room->GetRoomDialogs()->GetSourceModal(Kind::Screenshare), nullptr);
    EXPECT_EQ(room->GetScreenCapturePreview(), nullptr);
    room->SetScreenCapturePreview(std::make_shared<ScreenCapturePreview>());
    room->GetRoomDialogs()->CloseScreenshareModal();
    EXPECT_EQ(room->GetScreenCapturePreview(), nullptr) << "dropped without a modal open too";
    window->AdoptLiveRoom(nullptr);
    window->hide();
}

// The keyboard on the tool bar, through the X server: Tab reaches the Draw button and shows its ring,
// Space opens the draw panel and Return closes it again; a click on the stage then takes the keyboard
// from the button (the ring goes, the room's screen has the keys) and a Space presses nothing.
TEST_F(LiveRoomControlsTest, ATabFocusedToolBarButtonIsPressedByItsKeysAndLetGoByAClick)
{
    ASSERT_NO_FATAL_FAILURE(JoinRoom());
    auto window = MainWindow::Create(0ULL);
    window->resize(1280, 720);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }, 20000));
    window->AdoptLiveRoom(room);
    room->CreateLiveRoomView(window);
    auto* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_TRUE(!cover || WaitFor([&] { return cover->opacity() == 0.0; }, 10000));
    auto* draw = screen->findChild<QQuickItem*>(QStringLiteral("drawButton"));
    auto* round = draw ? draw->findChild<QQuickItem*>(QStringLiteral("roundButton")) : nullptr;
    auto* ring = round ? round->findChild<QQuickItem*>(QStringLiteral("focusRing")) : nullptr;
    auto* stage = screen->findChild<QQuickItem*>(QStringLiteral("stage"));
    auto* panel = screen->GetDrawSidePanel();
    ASSERT_TRUE(ring && stage && panel);
    window->requestActivate();
    // Keys go where the X server has the keyboard: to this window once the window manager gave it.
    ASSERT_TRUE(WaitFor([&] { return window->isActive(); }, 10000)) << "the window never got the keyboard";

    XWindowClient x;
    const auto place = x.PlaceOnScreen(xcb_window_t(window->winId()));
    const QPoint origin(place.x, place.y);
    const QPoint onStage = origin + Centre(stage);
    PersonAtTheScreen person;
    // The pointer rests over the window, where the keys go.
    person.MoveTo(onStage);
    // One Tab at a time, the next once the last has moved the keyboard on: a Tab still on its way when
    // Draw has it would take it past Draw before the Space comes.
    constexpr uint32_t kTab = 0xff09;
    QQuickWindow* scene = static_cast<QQuickItem*>(screen)->window();
    ASSERT_NE(scene, nullptr);
    for (int press = 0; press < 60 && !round->hasActiveFocus(); ++press) {
        QQuickItem* before = scene->activeFocusItem();
        person.Key(kTab);
        ASSERT_TRUE(WaitFor([&] { return scene->activeFocusItem() != before; }, 5000))
            << "a Tab was not taken (press " << press + 1 << ")";
    }
    ASSERT_TRUE(round->hasActiveFocus()) << "Tab never reached the Draw button";
    EXPECT_TRUE(WaitFor([&] { return ring->isVisible(); }, 2000));
    Save(*window, "tool-bar-draw-tab-focused");

    person.Key(' ');
    EXPECT_TRUE(WaitFor([&] { return panel->GetIsOpened(); }, 5000)) << "Space did not press Draw";
    person.Key(Keysym::kReturn);
    EXPECT_TRUE(WaitFor([&] { return !panel->GetIsOpened(); }, 5000)) << "Return did not press Draw";

    person.ClickAt(onStage);
    EXPECT_TRUE(WaitFor([&] { return !round->hasActiveFocus() && !ring->isVisible(); }, 5000))
        << "the click left the keyboard and its ring on Draw";
    EXPECT_TRUE(screen->hasActiveFocus()) << "the room's screen does not have the keys";
    Save(*window, "tool-bar-draw-after-a-click");
    person.Key(' ');
    QTest::qWait(1000);
    EXPECT_FALSE(panel->GetIsOpened()) << "a Space after the click pressed Draw";

    window->AdoptLiveRoom(nullptr);
    window->hide();
}

} // namespace
} // namespace Halvoren::Test
