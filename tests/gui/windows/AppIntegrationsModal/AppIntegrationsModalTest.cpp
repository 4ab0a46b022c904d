// The integration window over a stand-in editing application (a titled X11 window of another
// connection) under openbox, drawn on lavapipe: it sits at the application's corner, follows it when
// it moves, minimises when another window comes in front, and shows its content. The room's tool bar
// opens it when the editing application's window (of another process) appears and closes it when the
// application quits; a second one for the same application replaces the first.
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

#include "NativeWindowUtils.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "support/WaitFor.h"
#include "modules/ToolBar/ToolBarController.h"
#include "support/XWindowClient.h"
#include "support/gui/OtherProcessWindow.h"
#include "support/gui/WindowImage.h"
#include "windows/AppIntegrationsModal/AppIntegrationsController.h"
#include "windows/AppIntegrationsModal/AppIntegrationsModal.h"
#include "modules/RoomDialogs/RoomDialogs.h"

using Halvoren::Test::WaitFor;

namespace {

class EditingApplication {
public:
    EditingApplication(int x, int y)
    {
        window = client.Window(x, y, 900, 600, 0x30343a);
        const char title[] = "DaVinci Resolve - Project";
        client.SetProperty(window, "_NET_WM_NAME", client.Atom("UTF8_STRING"), 8, title, int(std::strlen(title)));
    }
    void Move(int x, int y)
    {
        const uint32_t values[] = {uint32_t(x), uint32_t(y)};
        xcb_configure_window(client.Connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        client.Sync();
    }
    Halvoren::Test::XWindowClient client;
    xcb_window_t window = 0;
};

TEST(AppIntegrationsModal, FollowsTheApplicationAndShowsItsStreams)
{
    EditingApplication application(100, 80);
    ASSERT_TRUE(WaitFor([&] { return NativeWindowUtils::IsTopMostWindow(application.window); }, 10000));
    auto room = LiveRoom::Create();
    room->SetRoomName("Colour grade review");
    QPointer<AppIntegrationsModal> modal =
        AppIntegrationsModal::Create(int(application.window), room->GetRoomDialogs(), AppIntegrationType::DavinciResolve);
    ASSERT_TRUE(modal);
    modal->show();
    modal->SetTransparent(true);
    ASSERT_TRUE(WaitFor([&] { return modal->IsQmlReady() && modal->GetController() != nullptr; }, 20000));
    const QRect app = NativeWindowUtils::GetRectFromWindowId(application.window);
    EXPECT_TRUE(WaitFor([&] { return modal->position() == app.topLeft() + QPoint(50, 110); }));
    EXPECT_EQ(modal->GetController()->GetRoomName(), QStringLiteral("Colour grade review"));
    EXPECT_EQ(modal->size(), QSize(540, 331));

    // On the X server: the frame's dark body and the white of its texts.
    QImage shown;
    ASSERT_TRUE(WaitFor(
        [&] {
            shown = Halvoren::Test::ReadWindowImage(modal->winId(), QRect(QPoint(0, 0), modal->size()));
            if (shown.isNull() || QColor(shown.pixel(10, 200)) != QColor(0x0f, 0x0f, 0x0f))
                return false;
            int white = 0;
            for (int y = 40; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x)
                    white += qRed(shown.pixel(x, y)) > 0xe0 && qGreen(shown.pixel(x, y)) > 0xe0 && qBlue(shown.pixel(x, y)) > 0xe0;
            }
            return white > 200;
        },
        20000))
        << "the window's content never reached the screen";
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    // With the application beneath it, as a user sees them.
    modal->screen()->grabWindow(0, 0, 0, 1280, 720).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/app-integrations-window.png"));

    // The application's chip carries its mark beside its name.
    const auto root = modal->GetRootItem().lock();
    ASSERT_TRUE(root);
    QQuickItem* chip = root->findChild<QQuickItem*>(QStringLiteral("applicationChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("chipText").toString(), QStringLiteral("DAVINCI RESOLVE"));
    QQuickItem* mark = chip->findChild<QQuickItem*>(QStringLiteral("chipIcon"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());

    // A room name cut at the window's width shows the whole name when the pointer rests on it; one
    // that fits shows nothing.
    QQuickItem* name = root->findChild<QQuickItem*>(QStringLiteral("roomName"));
    QObject* tip = root->findChild<QObject*>(QStringLiteral("roomNameTooltip"));
    ASSERT_TRUE(name && tip);
    const auto hoverName = [&] {
        const QPointF at = name->mapToScene(QPointF(20, name->height() / 2));
        QMouseEvent move(QEvent::MouseMove, at, modal->mapToGlobal(at.toPoint()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(modal.data(), &move);
    };
    hoverName();
    QTest::qWait(800);
    EXPECT_FALSE(tip->property("visible").toBool()) << "a name that fits needs no tooltip";
    room->SetRoomName("Colour grade review of the second reel, the long version with every shot of the night");
    ASSERT_TRUE(WaitFor([&] { return name->property("truncated").toBool(); }));
    hoverName();
    EXPECT_TRUE(WaitFor([&] { return tip->property("visible").toBool(); })) << "the cut name is shown whole";
    // Cut inside the window: the row keeps its place for the rest, and the start row its menu button.
    const QRectF cut = name->mapRectToScene(QRectF(0, 0, name->width(), name->height()));
    EXPECT_LE(cut.right(), 540);
    QQuickItem* menuButton = root->findChild<QQuickItem*>(QStringLiteral("streamTypeMenuButton"));
    ASSERT_NE(menuButton, nullptr);
    EXPECT_EQ(menuButton->width(), 70);
    hoverName();
    QTest::qWait(300);
    modal->screen()->grabWindow(0, 0, 0, 1280, 720).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/app-integrations-long-name.png"));

    // The arrow opens the menu of stream kinds in a window of its own, the window that keeps this
    // one from minimising while it shows; DaVinci Resolve offers no NDI, and without a card no DeckLink.
    auto* popup = root->findChild<QQuickWindow*>(QStringLiteral("optionsPopup"));
    ASSERT_NE(popup, nullptr) << "no menu window for the placement to see";
    const QPointF arrow = menuButton->mapToScene(QPointF(menuButton->width() / 2, menuButton->height() / 2));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, arrow, modal->mapToGlobal(arrow.toPoint()), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(modal.data(), &click);
    }
    ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
    EXPECT_TRUE(popup->findChild<QQuickItem*>(QStringLiteral("screenshareOnlyRow"))->isVisible());
    EXPECT_FALSE(popup->findChild<QQuickItem*>(QStringLiteral("deckLinkRow"))->isVisible());
    EXPECT_FALSE(popup->findChild<QQuickItem*>(QStringLiteral("ndiRow"))->isVisible());
    // On the screen, above the window it belongs to (which stands outside the window manager's
    // stacking): the row's white text shows where the menu is.
    QImage menuShown;
    EXPECT_TRUE(WaitFor([&] {
        menuShown = modal->screen()->grabWindow(0, popup->x(), popup->y(), popup->width(), popup->height()).toImage();
        int white = 0;
        for (int y = 0; y < menuShown.height(); ++y)
            for (int x = 0; x < menuShown.width(); ++x)
                white += qRed(menuShown.pixel(x, y)) > 0xe0 && qGreen(menuShown.pixel(x, y)) > 0xe0 && qBlue(menuShown.pixel(x, y)) > 0xe0;
        return white > 20;
    })) << "the menu is hidden under its window";
    modal->screen()->grabWindow(0, 0, 0, 1280, 720).save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/app-integrations-menu.png"));
    QMetaObject::invokeMethod(popup->findChild<QQuickItem*>(QStringLiteral("screenshareOnlyRow")), "pressed");
    EXPECT_TRUE(WaitFor([&] { return !popup->isVisible(); })) << "a chosen kind closes the menu";

    // The application moves: the window follows its corner.
    application.Move(300, 150);
    EXPECT_TRUE(WaitFor([&] {
        return modal->position() == NativeWindowUtils::GetRectFromWindowId(application.window).topLeft() + QPoint(50, 110);
    }));
    EXPECT_FALSE(modal->IsDragged());

    // Another application comes in front: the window minimises.
    Halvoren::Test::XWindowClient other;
    other.Window(0, 0, 1280, 720, 0x808080);
    EXPECT_TRUE(WaitFor([&] { return modal->visibility() == QWindow::Minimized || !modal->isExposed(); }, 10000));
    modal->close();
    EXPECT_TRUE(WaitFor([&] { return modal.isNull(); }));
}

TEST(AppIntegrationsModal, TheToolBarOpensItWithTheEditorAndClosesItWhenTheEditorQuits)
{
    constexpr auto resolve = AppIntegrationType::DavinciResolve;
    AppIntegrationsProcessMonitor::GetInstance()->EnableMonitoring();
    auto room = LiveRoom::Create();
    ToolBarController bar;
    bar.SetLiveRoom(room);
    bar.SetDialogs(room->GetRoomDialogs());
    EXPECT_FALSE(bar.IsDaVinciResolveEnabled());
    QPointer<AppIntegrationsModal> first;
    QPointer<AppIntegrationsModal> second;
    {
        Halvoren::Test::OtherProcessWindow editor(QStringLiteral(HALVOREN_X11_WINDOW_PROCESS),
                                                  {"120", "90", "900", "600", "class=DaVinci Resolve", "title=Edit"});
        ASSERT_NE(editor.Id(), 0u);
        ASSERT_TRUE(WaitFor([&] { return (first = room->GetRoomDialogs()->GetIntegrationsModal(resolve)) != nullptr; }, 10000))
            << "the bar opens the window once the monitor knows the editor's";
        EXPECT_TRUE(bar.IsDaVinciResolveEnabled());
        EXPECT_FALSE(bar.IsAutodeskFlameEnabled());
        EXPECT_EQ(room->GetRoomDialogs()->GetIntegrationsModal(AppIntegrationType::AutodeskFlame), nullptr);
        EXPECT_EQ(bar.GetIntegrationsListener()->WindowIdForIntegration(resolve), int(editor.Id()));
        ASSERT_TRUE(WaitFor([&] { return first && first->isVisible() && first->IsQmlReady(); }, 20000));
        EXPECT_TRUE(WaitFor([&] {
            return first && first->position() == NativeWindowUtils::GetRectFromWindowId(editor.Id()).topLeft() + QPoint(50, 110);
        })) << "at the editor's corner";

        // Another window for the same editor takes the first one's place: the first closes.
        second = AppIntegrationsModal::Create(int(editor.Id()), room->GetRoomDialogs(), resolve);
        second->show();
        room->GetRoomDialogs()->SetIntegrationsModal(second, resolve);
        EXPECT_TRUE(WaitFor([&] { return first.isNull(); })) << "the replaced window closes";
        EXPECT_EQ(room->GetRoomDialogs()->GetIntegrationsModal(resolve), second.data());
    }
    // The editor quit: the window it had goes with it.
    EXPECT_TRUE(WaitFor([&] { return !bar.IsDaVinciResolveEnabled(); }, 10000));
    EXPECT_TRUE(WaitFor([&] { return second.isNull(); }));
    EXPECT_EQ(room->GetRoomDialogs()->GetIntegrationsModal(resolve), nullptr);
    AppIntegrationsProcessMonitor::GetInstance()->DisableMonitoring();
}

} // namespace
