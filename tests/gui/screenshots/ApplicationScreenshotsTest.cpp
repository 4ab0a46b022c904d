// Writes the main window with fixed content to <build>/screenshots/ for review, signed out and with an
// account, checked at probe points; and the application's handling of its modal windows. Under Xvfb on
// lavapipe, read back from the X server. (The modal windows' pictures come from ModalWindowControllerTest.)
#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "support/FakeService.h"
#include "support/WaitFor.h"
#include "support/gui/WindowImage.h"
#include "backend/model/RoomAccessEntity.h"
#include "modules/LinkHandler/LinkHandlerViewController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LoginView/GuestLoginViewController.h"
#include "modules/LoginView/LoginViewController.h"
#include "windows/AboutModal/AboutModal.h"
#include "windows/MainWindow/MainWindow.h"
#include "windows/SettingsModal/SettingsModal.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

QImage Save(QWindow& window, const QString& name)
{
    // A few more frames after the content is in, so the picture on screen is complete.
    QElapsedTimer settle;
    settle.start();
    WaitFor([&] { return settle.elapsed() > 300; }, 1000);
    const QImage image = HT::ReadWindowImage(window.winId(), QRect(QPoint(0, 0), window.size()));
    QDir().mkpath(QStringLiteral(HALVOREN_SCREENSHOT_DIR));
    image.save(QStringLiteral(HALVOREN_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    return image;
}

void ExpectColour(const QImage& image, QPoint at, QRgb expected, const char* what)
{
    ASSERT_FALSE(image.isNull()) << what;
    const QColor colour = image.pixelColor(at);
    EXPECT_NEAR(colour.red(), qRed(expected), 3) << what;
    EXPECT_NEAR(colour.green(), qGreen(expected), 3) << what;
    EXPECT_NEAR(colour.blue(), qBlue(expected), 3) << what;
}

class ApplicationScreenshots : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        fake = new HT::FakeService();
        fake->SetFallback([](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
        });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        Configuration::SetPropertyString("UpdateURLRoot", "http://127.0.0.1:9/");
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        // The shell's own table: signed out, its keyring has no credentials.
        host = new HT::ShellTestHost();
        GUI_PresentQtApp(nullptr, host->Table());
    }
    static void TearDownTestSuite()
    {
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    static std::shared_ptr<MainWindow> Window() { return HalvorenApp::Instance()->GetMainWindow().lock(); }
    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
};

TEST_F(ApplicationScreenshots, MainWindowSignedOutShowsSignIn)
{
    const auto window = Window();
    ASSERT_TRUE(window);
    window->resize(1024, 600);
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Login; }));
    QQuickItem* button = window->GetRoot()->findChild<QQuickItem*>(QStringLiteral("continueButton"));
    ASSERT_NE(button, nullptr);
    // The screen's opaque background composited over the cleared video layer; the Continue button light,
    // once the frames that carry the screen have reached the X server.
    QPoint inside;
    EXPECT_TRUE(WaitFor([&] {
        // Laid out again for the new size meanwhile.
        inside = button->mapToScene({4, 4}).toPoint();
        const QImage shown = HT::ReadWindowImage(window->winId(), QRect(inside, QSize(1, 1)));
        return !shown.isNull() && QColor(shown.pixel(0, 0)).lightness() > 200;
    }));
    const QImage image = Save(*window, QStringLiteral("main-window-signed-out"));
    ExpectColour(image, {8, 8}, 0x0f0f0f, "background");
    EXPECT_GT(QColor(image.pixel(inside)).lightness(), 200);
}

// The screens a room's access may place: the sign-in a private room asks for, and the guest sign-in.
TEST_F(ApplicationScreenshots, SignInForAPrivateRoomAndGuestSignIn)
{
    const auto window = Window();
    ASSERT_TRUE(window);
    window->resize(1024, 600);
    ASSERT_TRUE(WaitFor([&] { return window->IsQmlReady(); }));
    QPointer<LoginViewController> privateRoom =
        LoginViewController::Create(window, window->GetRoot(), LoginViewAccessType::PrivateRoom);
    ASSERT_TRUE(privateRoom);
    privateRoom->setZ(50);
    QQuickItem* hint = privateRoom->findChild<QQuickItem*>(QStringLiteral("invitationHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    const QImage signIn = Save(*window, QStringLiteral("sign-in-private-room"));
    delete privateRoom;

    QPointer<GuestLoginViewController> guest = GuestLoginViewController::Create(window, window->GetRoot());
    ASSERT_TRUE(guest);
    guest->setZ(50);
    guest->SetDisplayName(QStringLiteral("Noor Haddad"));
    guest->SetEmail(QStringLiteral("noor@example.test"));
    // Once the guest form is on the screen (the title row differs from the sign-in's).
    const QRect title(250, 140, 500, 80);
    EXPECT_TRUE(WaitFor([&] { return HT::ReadWindowImage(window->winId(), title) != signIn.copy(title); }, 5000));
    const QImage image = Save(*window, QStringLiteral("guest-sign-in"));
    ExpectColour(image, {1000, 580}, 0x0f0f0f, "background");
    delete guest;
}

// The three questions a room link may ask, over the screen they interrupt.
TEST_F(ApplicationScreenshots, LinkDialogs)
{
    const auto window = Window();
    ASSERT_TRUE(window);
    window->resize(1024, 600);
    auto* handler = window->GetRoot()->findChild<LinkHandlerViewController*>();
    ASSERT_NE(handler, nullptr);
    const QJsonObject access{
        {"room", QJsonObject{{"id", "room-9"}, {"hash", "66666666-7777-4888-9999-aaaaaaaaaaaa"}, {"displayName", "Grade"}}},
        {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", QJsonObject{}}}}};
    window->InitLiveRoom()->HandleRoomAccessResponse(*Backend::RoomAccessEntity::Create(access));
    const std::string other = "11111111-2222-4333-8444-555555555555";
    QFuture<void> decision =
        handler->HandleRoomLink(QUrl(QString::fromStdString("https://eu.staging.halvoren.studio/rooms/" + other)), other);
    auto modalOpen = [&](const char* name) {
        QObject* modal = handler->findChild<QObject*>(QString::fromUtf8(name));
        return modal && modal->property("opened").toBool();
    };
    ASSERT_TRUE(WaitFor([&] { return modalOpen("roomJoinModal"); }));
    Save(*window, QStringLiteral("link-room-join"));
    handler->roomJoinConfirm();
    ASSERT_TRUE(WaitFor([&] { return modalOpen("envChangeModal"); }));
    Save(*window, QStringLiteral("link-environment-change"));
    handler->envChangeConfirm();
    ASSERT_TRUE(WaitFor([&] { return modalOpen("envSaveModal"); }));
    const QImage image = Save(*window, QStringLiteral("link-environment-save"));
    // The dialog's light buttons in the middle of the window.
    handler->roomJoinCancel();
    QMetaObject::invokeMethod(handler->findChild<QObject*>(QStringLiteral("envSaveModal")), "close");
    window->QuitLiveRoom();
    EXPECT_FALSE(decision.isFinished() && !decision.isCanceled());
    EXPECT_EQ(Backend::BackendAPIService::Instance()->GetHostname(), "127.0.0.1");
    EXPECT_FALSE(image.isNull());
}

TEST_F(ApplicationScreenshots, MainWindowWithAnAccountShowsTheDashboard)
{
    Backend::AccountService::Instance()->UpdateAccountInfo(*Backend::AccountInfoEntity::Create(
        {{"id", "u-17"}, {"email", "noor@example.test"}, {"displayName", "Noor Haddad"}, {"deviceId", "dev-3"}}));
    const auto window = Window();
    window->LoadDashboard();
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
    // The dashboard's top bar, once its data was fetched (here refused) and the frames reached the screen.
    EXPECT_TRUE(WaitFor([&] {
        const QImage shown = HT::ReadWindowImage(window->winId(), QRect(8, 8, 1, 1));
        return !shown.isNull() && QColor(shown.pixel(0, 0)).red() > 0x10;
    }, 10000));
    const QImage image = Save(*window, QStringLiteral("main-window-dashboard"));
    ExpectColour(image, {8, 8}, 0x1f1f1f, "top bar");
}

TEST_F(ApplicationScreenshots, PlainModalWindow)
{
    HalvorenApp::Instance()->ShowSettingsModal();
    QWindow* modal = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (qobject_cast<SettingsModal*>(w) && w->isExposed())
                modal = w;
        return modal != nullptr;
    }));
    EXPECT_EQ(modal->size(), QSize(300, 350)); // the frame's bars lie within the window's size
    // On the screen: the light name in the frame's title bar.
    auto titleShown = [&] {
        const QImage title = HT::ReadWindowImage(modal->winId(), QRect(19, 10, 160, 16));
        for (int x = 0; x < title.width(); ++x)
            for (int y = 0; y < title.height(); ++y)
                if (QColor(title.pixel(x, y)).lightness() > 200)
                    return true;
        return false;
    };
    EXPECT_TRUE(WaitFor(titleShown));
    const QImage image = Save(*modal, QStringLiteral("settings-modal-on-screen"));
    ExpectColour(image, {296, 346}, 0x0f0f0f, "frame");
    HalvorenApp::Instance()->DestroySettingsModal();
}

TEST_F(ApplicationScreenshots, AboutWindow)
{
    HalvorenApp::Instance()->ShowAboutModal();
    AboutModal* about = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* a = qobject_cast<AboutModal*>(w); a && a->isExposed() && a->width() >= 640 && a->height() >= 540)
                about = a;
        return about != nullptr;
    }));
    EXPECT_GE(about->width(), 640);
    EXPECT_GE(about->height(), 540);
    // On the screen: the white OK button at the bottom right, over the dark main window.
    EXPECT_TRUE(WaitFor([&] {
        const QImage shown = HT::ReadWindowImage(about->winId(), QRect(580, 498, 16, 16));
        return !shown.isNull() && QColor(shown.pixel(8, 8)).lightness() > 200;
    }));
    const QImage image = Save(*about, QStringLiteral("about-on-screen"));
    ExpectColour(image, {320, 8}, 0x0f0f0f, "frame");
    // Shown again while open: the same window.
    HalvorenApp::Instance()->ShowAboutModal();
    int abouts = 0;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        abouts += qobject_cast<AboutModal*>(w) != nullptr;
    EXPECT_EQ(abouts, 1);
    // Closed: the application lets it go after the close event.
    about->close();
    EXPECT_TRUE(WaitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (qobject_cast<AboutModal*>(w))
                return false;
        return true;
    }));
}

} // namespace
