// The main window on the real Vulkan window, the fake service and the shell's own table (credentials in a
// private keyring): where Start leads, when screens load, what is saved and what the shell is asked.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "HalvorenApp.h"
#include "Interface.h"
#include "NativeUICaller.h"
#include "ShellTestHost.h"
#include "backend/AccountService.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "core/room/PublishingDelegate.h"
#include "modules/DashboardView/Dashboard.h"
#include "modules/DashboardView/DashboardViewController.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LiveRoom/LiveRoomViewController.h"
#include "modules/LobbyView/LobbyController.h"
#include "modules/ModalDialogs/ModalDialogController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/RoomAccessView/RoomAccessViewController.h"
#include "support/FakeService.h"
#include "support/LogTail.h"
#include "support/TestCapture.h"
#include "support/WaitFor.h"
#include "windows/MainWindow/MainWindow.h"

using namespace Halvoren;
using Halvoren::Test::WaitFor;
namespace HT = Halvoren::Test;

namespace {

const QJsonObject kAccount{{"id", "u-17"}, {"email", "noor@example.test"}, {"displayName", "Noor"}, {"deviceId", "dev-3"},
                           {"isUserAuthVerified", true}, {"isUserGuest", false}};
const std::string kRoom = "66666666-7777-4888-9999-aaaaaaaaaaaa";
const QString kAlertsPath = QStringLiteral("/admin-api/api/alerts/actives");

// One application for every case; each case makes its own main window.
class MainWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        HT::TrustTestCertificateAuthority();
        GUI_CreateQtApp();
        HalvorenApp::PrepareQMLRendering();
        fake = new HT::FakeService();
        fake->On("GET", "/auth/accounts/me", [](const HT::ReceivedRequest& request) -> std::optional<HT::FakeResponse> {
            if (request.Header("authorization").isEmpty())
                return HT::FakeResponse::Errors(QJsonObject{{"message", "not signed in"}}, 401);
            return HT::FakeResponse::Data(kAccount);
        });
        fake->SetFallback([](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(QJsonArray()); });
        Configuration::SetPropertyString("HostServer", "127.0.0.1");
        Configuration::SetPropertyString("HostPort", fake->PortText());
        auto api = Backend::BackendAPIService::Instance();
        api->SaveConnectionInfo(Configuration::LoadConnectionInfo(), false);
        api->ReloadConnectionConfig();
        host = new HT::ShellTestHost();
        NativeUICaller::Instance()->SetCallbacks(host->Table());
    }
    static void TearDownTestSuite()
    {
        HalvorenApp::Instance()->DestroyMainWindow();
        delete host;
        delete fake;
        GUI_DestroyQtApp();
    }
    void SetUp() override
    {
        host->calls.clear();
        host->forward = true;
        host->Shell().ClearCredentials();
        Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
        Backend::BackendAPIService::Instance()->GetAuthProvider()->SetAuthTokens(std::nullopt, false);
        Configuration::SetPropertyString("room.Id", "");
    }

    std::shared_ptr<MainWindow> NewWindow()
    {
        window = HalvorenApp::Instance()->CreateMainWindow(static_cast<QWindow*>(nullptr));
        window->resize(640, 360);
        return window;
    }
    static Backend::AccountInfoEntity Account() { return *Backend::AccountInfoEntity::Create(kAccount); }
    // Credentials the shell keeps, as after an earlier sign-in.
    static void StoreCredentials()
    {
        const std::string expiry = std::to_string(QDateTime::currentSecsSinceEpoch() + 3600);
        host->Shell().StoreCredentials({"id-1", "access-1", std::stoull(expiry), "refresh-1"});
    }
    template <typename Item>
    Item* Find() const
    {
        QQuickItem* root = window ? window->GetRoot() : nullptr;
        return root ? root->findChild<Item*>() : nullptr;
    }
    // Signed in, on the dashboard with its scene ready.
    void OnTheDashboard()
    {
        Backend::AccountService::Instance()->UpdateAccountInfo(Account());
        NewWindow();
        window->Start(std::nullopt);
        ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
    }
    // The service's answer for a room that may be entered.
    static void AnswerAccess(const std::string& hash)
    {
        const QJsonObject access{
            {"room", QJsonObject{{"id", "room-9"}, {"hash", QString::fromStdString(hash)}, {"displayName", "Grade"}}},
            {"user", QJsonObject{{"canJoinRoom", true}, {"canPublish", true}, {"permissions", QJsonObject{}}}}};
        fake->On("GET", QString::fromStdString("/admin-api/api/rooms/byHash/" + hash + "/access"),
                 [access](const HT::ReceivedRequest&) { return HT::FakeResponse::Data(access); });
    }
    RoomAccessViewController* RoomView() const
    {
        QQuickItem* root = window ? window->GetRoot() : nullptr;
        return root ? root->findChild<RoomAccessViewController*>() : nullptr;
    }

    static inline HT::FakeService* fake = nullptr;
    static inline HT::ShellTestHost* host = nullptr;
    std::shared_ptr<MainWindow> window;
};

struct StartCase {
    const char* name;
    bool cachedAccount;
    bool storedCredentials;
    bool streamOnlyRoom;
    bool link;
    MainWindowScreen expected;
    int roomMode;
};

class MainWindowStart : public MainWindowTest, public testing::WithParamInterface<StartCase> {};

TEST_P(MainWindowStart, LeadsToTheScreenItsStateCallsFor)
{
    const StartCase& c = GetParam();
    if (c.cachedAccount)
        Backend::AccountService::Instance()->UpdateAccountInfo(Account());
    if (c.storedCredentials)
        StoreCredentials();
    if (c.streamOnlyRoom) {
        Configuration::SetPropertyString("room.Id", "r-5");
        Configuration::SetPropertyString("room.Hash", kRoom);
        Configuration::AddStringToArrayProperty("Rooms.StreamOnlyMode", "r-5");
    }
    NewWindow();
    QSignalSpy loaded(window.get(), &MainWindow::ScreenLoaded);
    const size_t alertsBefore = fake->RequestsTo(kAlertsPath).size();
    window->Start(c.link ? LinkUserActivity::Create("https://127.0.0.1/rooms/" + kRoom) : std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return loaded.size() >= 1; })) << c.name;
    EXPECT_EQ(loaded.size(), 1);
    // Alerts are fetched once the start has settled, with the stored sign-in's token when there is one.
    ASSERT_TRUE(WaitFor([&] { return fake->RequestsTo(kAlertsPath).size() > alertsBefore; })) << c.name;
    if (c.storedCredentials) {
        const auto alerts = fake->RequestsTo(kAlertsPath);
        for (size_t i = alertsBefore; i < alerts.size(); ++i)
            EXPECT_FALSE(alerts[i].Header("authorization").isEmpty()) << c.name;
    }
    EXPECT_EQ(window->GetCurrentScreen(), c.expected) << c.name;
    if (c.expected == MainWindowScreen::RoomAccess) {
        ASSERT_NE(RoomView(), nullptr);
        // The screen asks for the linked or the last stream-only room.
        EXPECT_TRUE(WaitFor([&] {
            return !fake->RequestsTo(QString::fromStdString("/admin-api/api/rooms/byHash/" + kRoom + "/access")).empty();
        })) << c.name;
    }
    if (c.streamOnlyRoom)
        Configuration::RemoveStringFromArrayProperty("Rooms.StreamOnlyMode", "r-5");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MainWindowStart,
    testing::Values(StartCase{"cachedAccount", true, false, false, false, MainWindowScreen::Dashboard, 0},
                    StartCase{"cachedAccountAndLink", true, false, false, true, MainWindowScreen::RoomAccess, 0},
                    StartCase{"storedCredentials", false, true, false, false, MainWindowScreen::Dashboard, 0},
                    StartCase{"streamOnlyRoom", false, true, true, false, MainWindowScreen::RoomAccess, 1},
                    StartCase{"signedOut", false, false, false, false, MainWindowScreen::Login, 0},
                    StartCase{"signedOutWithLink", false, false, false, true, MainWindowScreen::RoomAccess, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, LoadsAskedBeforeTheSceneRunOnceInOrderAtQmlReady)
{
    Backend::AccountService::Instance()->UpdateAccountInfo(Account());
    NewWindow();
    QSignalSpy loaded(window.get(), &MainWindow::ScreenLoaded);
    // The scene comes with the first exposure: until then every load waits.
    window->LoadDashboard();
    window->LoadLogin();
    window->LoadDashboard(); // not current yet: also deferred
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::None);
    EXPECT_EQ(loaded.size(), 0);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return loaded.size() >= 3; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(loaded.size(), 3);
    EXPECT_EQ(loaded.at(0).at(0).value<MainWindowScreen>(), MainWindowScreen::Dashboard);
    EXPECT_EQ(loaded.at(1).at(0).value<MainWindowScreen>(), MainWindowScreen::Login);
    EXPECT_EQ(loaded.at(2).at(0).value<MainWindowScreen>(), MainWindowScreen::Dashboard);
    // Now the scene is there: a load of the current screen does nothing, another runs at once.
    window->LoadDashboard();
    EXPECT_EQ(loaded.size(), 3);
    window->LoadLogin();
    EXPECT_EQ(loaded.size(), 4);
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Login);
}

TEST_F(MainWindowTest, SavesTheNormalGeometryWithTheWindowState)
{
    HT::LogTail log;
    NewWindow();
    Configuration::RemoveProperty("MainWindowState");
    // Nothing recorded yet and not in the normal state: nothing to save.
    window->NotifyFullScreenState(true);
    window->SaveState();
    EXPECT_TRUE(log.Contains("No geometry available to save"));
    EXPECT_EQ(Configuration::GetPropertyString("MainWindowState", "<none>"), "<none>");
    window->NotifyFullScreenState(false);
    window->setGeometry(100, 80, 640, 360);
    window->show();
    ASSERT_TRUE(WaitFor([&] { return window->isExposed(); }));
    window->SaveState();
    const std::string normal = Configuration::GetPropertyString("MainWindowState", "");
    EXPECT_EQ(normal.substr(normal.rfind(' ')), " 0");
    // Maximised: the normal geometry is kept, with the state 2.
    window->showMaximized();
    ASSERT_TRUE(WaitFor([&] { return window->windowState() == Qt::WindowMaximized && window->width() > 640; }));
    window->SaveState();
    EXPECT_EQ(Configuration::GetPropertyString("MainWindowState", ""), normal.substr(0, normal.rfind(' ')) + " 2");
}

TEST_F(MainWindowTest, OneShellCallPerFullScreenChange)
{
    host->forward = false;
    NewWindow();
    QSignalSpy changed(window.get(), &MainWindow::FullScreenChanged);
    struct Step {
        std::function<void()> act;
        int changes;
        std::vector<std::string> calls;
    };
    const std::vector<Step> steps = {
        {[&] { window->SetFullScreen(true); }, 1, {"fullscreen(1)"}},
        {[&] { window->SetFullScreen(true); }, 1, {"fullscreen(1)"}},
        {[&] { window->NotifyFullScreenState(true); }, 1, {"fullscreen(1)"}},
        {[&] { window->NotifyFullScreenState(false); }, 2, {"fullscreen(1)"}},
        {[&] { window->SetFullScreen(false); }, 2, {"fullscreen(1)"}},
        {[&] { window->SetFullScreen(true); }, 3, {"fullscreen(1)", "fullscreen(1)"}},
        {[&] { GUI_NotifyFullScreenState(false); }, 4, {"fullscreen(1)", "fullscreen(1)"}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(changed.size(), steps[i].changes) << "step " << i;
        EXPECT_EQ(host->calls, steps[i].calls) << "step " << i;
    }
}

TEST_F(MainWindowTest, ExpiredCredentialsLeadToSignInWithAToast)
{
    Backend::AccountService::Instance()->UpdateAccountInfo(Account());
    NewWindow();
    window->Start(std::nullopt);
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
    Q_EMIT Backend::BackendAPIService::Instance()->CredentialsExpired();
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Login; }));
    ASSERT_NE(window->GetToastHandler(), nullptr);
    ASSERT_FALSE(window->GetToastHandler()->GetShown().empty());
    const ToastNotification& toast = window->GetToastHandler()->GetShown().back();
    EXPECT_EQ(toast.type, Toast::Type::Error);
    EXPECT_TRUE(toast.heading.isEmpty());
    EXPECT_EQ(toast.message, QStringLiteral("Credentials expired"));
    QQuickItem* shown = window->GetRoot()->findChild<QQuickItem*>(QStringLiteral("toast"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->property("message").toString(), QStringLiteral("Credentials expired"));
}

TEST_F(MainWindowTest, CancellingRoomAccessStartsOverWithoutTheLink)
{
    Backend::AccountService::Instance()->UpdateAccountInfo(Account());
    NewWindow();
    window->Start(LinkUserActivity::Create("https://127.0.0.1/rooms/" + kRoom));
    ASSERT_TRUE(WaitFor([&] { return RoomView() != nullptr; }));
    // Giving up on the screen (its error screen's OK, a child screen's cancel) is this signal.
    Q_EMIT RoomView()->OnCancelled();
    EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; }));
}

TEST_F(MainWindowTest, LinksOfEachKindAreHandledOrLeftAsTheirPartsAllow)
{
    struct Case {
        const char* name;
        LinkActivityType type;
        std::string hash, roomId, code;
        bool handled;
        MainWindowScreen screen;
    };
    const std::vector<Case> cases{
        {"reset password", LinkActivityType::ResetPassword, "", "", "", false, MainWindowScreen::Dashboard},
        {"verify account", LinkActivityType::VerifyAccount, "", "", "", false, MainWindowScreen::Dashboard},
        {"plain invite", LinkActivityType::RoomInvite, "", "", "", false, MainWindowScreen::Dashboard},
        {"room hash", LinkActivityType::RoomHash, kRoom, "", "", true, MainWindowScreen::RoomAccess},
        {"room hash missing", LinkActivityType::RoomHash, "", "", "", false, MainWindowScreen::Dashboard},
        {"special invite", LinkActivityType::RoomSpecialInvite, "", "r-1", "c-1", true, MainWindowScreen::RoomAccess},
        {"special invite without code", LinkActivityType::RoomSpecialInvite, "", "r-1", "", false, MainWindowScreen::Dashboard},
        {"special invite without room", LinkActivityType::RoomSpecialInvite, "", "", "c-1", false, MainWindowScreen::Dashboard},
        {"box outside a room", LinkActivityType::BoxAuthorized, "", "", "", true, MainWindowScreen::Dashboard},
        {"frame.io outside a room", LinkActivityType::FrameIOAuthorized, "", "", "", true, MainWindowScreen::Dashboard},
    };
    for (const Case& c : cases) {
        OnTheDashboard();
        LinkUserActivity link{QUrl("https://127.0.0.1/x"), c.type, {}, c.hash, c.roomId, c.code};
        EXPECT_EQ(window->HandleLink(link), c.handled) << c.name;
        EXPECT_EQ(window->GetCurrentScreen(), c.screen) << c.name;
        // Consumed whatever happened.
        EXPECT_FALSE(window->HandlePendingLink()) << c.name;
    }
}

TEST_F(MainWindowTest, ALinkBeforeAnyScreenWaitsForTheStart)
{
    Backend::AccountService::Instance()->UpdateAccountInfo(Account());
    NewWindow();
    LinkUserActivity link{QUrl("https://127.0.0.1/x"), LinkActivityType::RoomHash, {}, kRoom, {}, {}};
    EXPECT_FALSE(window->HandleLink(link));
    window->Start(link);
    ASSERT_TRUE(WaitFor([&] { return RoomView() != nullptr; }));
    EXPECT_TRUE(WaitFor([&] {
        return !fake->RequestsTo(QString::fromStdString("/admin-api/api/rooms/byHash/" + kRoom + "/access")).empty();
    }));
}

TEST_F(MainWindowTest, GrantedAccessLeadsToTheLobbyOfOneSessionThatTheLiveRoomKeeps)
{
    const std::string hash = "hash-granted";
    AnswerAccess(hash);
    OnTheDashboard();
    QSignalSpy loaded(window.get(), &MainWindow::ScreenLoaded);
    window->LoadRoomAccess(hash, RoomMode::Conference, false);
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Lobby; }));
    const std::weak_ptr<LiveRoom> session = window->GetLiveRoom();
    std::shared_ptr<LiveRoom> room = session.lock();
    ASSERT_TRUE(room);
    ASSERT_TRUE(WaitFor([&] { return room->IsInitialized(); }));
    EXPECT_EQ(room->GetRoomHash(), hash);
    LobbyController* lobby = Find<LobbyController>();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(WaitFor([&] { return lobby->IsInitialized(); }));
    EXPECT_EQ(lobby->GetRoomName(), QStringLiteral("Grade"));
    EXPECT_TRUE(lobby->GetStartError().isEmpty());
    // The live room screen is made while the lobby shows, and stays out of the scene until it is entered.
    EXPECT_TRUE(WaitFor([&] { return room->IsLiveRoomViewMadeAhead(); }));
    EXPECT_EQ(Find<LiveRoomViewController>(), nullptr);
    // A second lobby load does nothing; the live room view keeps the same session and drops the lobby.
    const qsizetype loads = loaded.size();
    window->LoadLobbyView(hash, RoomMode::Conference, false);
    EXPECT_EQ(loaded.size(), loads);
    HT::LogTail log;
    window->LoadLiveRoomView();
    // The screen shown is the one made ahead, not one made now.
    EXPECT_TRUE(log.Contains("(made ahead)")) << log.Text();
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::LiveRoom);
    EXPECT_EQ(window->GetLiveRoom().lock(), room);
    LiveRoomViewController* shown = Find<LiveRoomViewController>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown, room->GetLiveRoomView());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->GetLiveRoom(), room.get());
    EXPECT_FALSE(room->IsLiveRoomViewMadeAhead());
    EXPECT_TRUE(WaitFor([&] { return Find<LobbyController>() == nullptr; }));
    window->LoadLiveRoomView();
    EXPECT_EQ(loaded.size(), loads + 1);
    // Leaving through the dashboard ends the session: the window was its only lasting owner.
    room.reset();
    window->LoadDashboard();
    EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard);
    EXPECT_TRUE(session.expired());
    EXPECT_TRUE(window->GetLiveRoom().expired());
}

// A screen made ahead shown after a while in the lobby fades in from black over the whole second, as
// one made now does: the fade it began out of sight is not the one shown.
TEST_F(MainWindowTest, AScreenMadeAheadFadesInFromBlackWhenShown)
{
    const std::string hash = "hash-fade";
    AnswerAccess(hash);
    OnTheDashboard();
    window->LoadRoomAccess(hash, RoomMode::Conference, false);
    ASSERT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Lobby; }));
    const std::shared_ptr<LiveRoom> room = window->GetLiveRoom().lock();
    ASSERT_TRUE(room);
    ASSERT_TRUE(WaitFor([&] { return room->IsLiveRoomViewMadeAhead(); }));
    QTest::qWait(600); // the lobby stays open a while
    // Timed from the call: the fade begins inside it, and the screen's binding after that can take a while.
    // The animation's clock starts at the frame clock's last tick, a frame before the call at most: the
    // bound tells a whole second from the tail of a fade begun out of sight (600 ms shorter).
    QElapsedTimer shown;
    shown.start();
    window->LoadLiveRoomView();
    LiveRoomViewController* screen = room->GetLiveRoomView();
    ASSERT_NE(screen, nullptr);
    auto* cover = screen->findChild<QQuickItem*>(QStringLiteral("enterTransition"));
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(cover->opacity(), 1.0);
    ASSERT_TRUE(WaitFor([&] { return cover->opacity() == 0.0; }, 10000));
    EXPECT_GE(shown.elapsed(), 950);
    window->LoadDashboard();
}

// A session that ends while its live room screen is still being made ahead takes the screen with it:
// the incubation is aborted and nothing of it stays for the next session.
TEST_F(MainWindowTest, ASessionEndedWhileItsScreenIsMadeAheadFreesIt)
{
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> end;
    };
    const std::vector<Case> cases{
        {"the lobby is left", [](MainWindow& w) { w.GetScreenRequests().ShowDashboard(); }},
        {"the connection fails", [](MainWindow& w) { w.GetScreenRequests().RoomConnectionFailed(0); }},
    };
    const std::string hash = "hash-ended";
    AnswerAccess(hash);
    for (const Case& c : cases) {
        OnTheDashboard();
        window->LoadLobbyView(hash, RoomMode::Conference, false);
        ASSERT_EQ(window->GetCurrentScreen(), MainWindowScreen::Lobby) << c.name;
        const std::weak_ptr<LiveRoom> session = window->GetLiveRoom();
        const std::shared_ptr<LiveRoom> room = session.lock();
        ASSERT_TRUE(room) << c.name;
        QQmlIncubationController* incubation = window->GetEngine()->incubationController();
        ASSERT_NE(incubation, nullptr) << c.name;
        ASSERT_FALSE(room->IsLiveRoomViewMadeAhead()) << c.name;
        ASSERT_GT(incubation->incubatingObjectCount(), 0) << c.name;
        c.end(*window);
        EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; })) << c.name;
        EXPECT_EQ(incubation->incubatingObjectCount(), 0) << c.name;
        EXPECT_FALSE(room->IsLiveRoomViewMadeAhead()) << c.name;
        EXPECT_EQ(Find<LiveRoomViewController>(), nullptr) << c.name;
    }
}

TEST_F(MainWindowTest, ALobbyWhoseStartFailsShowsTheErrorInsteadOfWaiting)
{
    struct Case {
        const char* name;
        bool signedIn;
    };
    for (const Case& c : {Case{"the service refuses the room", true}, Case{"nobody is signed in", false}}) {
        OnTheDashboard();
        fake->On("GET", "/admin-api/api/rooms/byHash/hash-gone/access", [](const HT::ReceivedRequest&) {
            return HT::FakeResponse::Errors(QJsonArray{QJsonObject{{"message", "gone"}}}, 404);
        });
        if (!c.signedIn)
            Backend::AccountService::Instance()->UpdateAccountInfo(std::nullopt);
        window->LoadLobbyView("hash-gone", RoomMode::Conference, true);
        LobbyController* lobby = Find<LobbyController>();
        ASSERT_NE(lobby, nullptr) << c.name;
        EXPECT_TRUE(WaitFor([&] { return !lobby->GetStartError().isEmpty(); })) << c.name;
        EXPECT_FALSE(lobby->IsInitialized()) << c.name;
        // The enter-at-once wait shows the loading screen with the error and its way back.
        EXPECT_EQ(lobby->GetViewState(), LobbyController::ViewState::LoadingRoom) << c.name;
        auto* shown = lobby->findChild<QQuickItem*>(QStringLiteral("loadingStartError"));
        ASSERT_NE(shown, nullptr) << c.name;
        EXPECT_TRUE(WaitFor([&] { return shown->isVisible(); })) << c.name;
        EXPECT_EQ(shown->property("text").toString(), lobby->GetStartError()) << c.name;
        auto* back = lobby->findChild<QQuickItem*>(QStringLiteral("loadingBackButton"));
        ASSERT_NE(back, nullptr) << c.name;
        EXPECT_TRUE(back->isVisible()) << c.name;
        // The way back still works.
        Backend::AccountService::Instance()->UpdateAccountInfo(Account());
        lobby->backToDashboard();
        EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::Dashboard) << c.name;
    }
}

TEST_F(MainWindowTest, ReturnsToTheDashboardAreQueuedWithTheirToastOrDialog)
{
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> act;
        QString toast;
        QString dialog;
    };
    const std::vector<Case> cases{
        {"connection failed", [](MainWindow& w) { w.GetScreenRequests().RoomConnectionFailed(0); }, "Room connection failed", ""},
        {"presenter connection failed", [](MainWindow& w) { w.GetScreenRequests().RoomConnectionFailed(2); },
         "Rodazuvur connection failed", ""},
        {"kicked", [](MainWindow& w) { w.GetScreenRequests().KickedFromRoom("Grade"); }, "",
         "You've been removed from the room `Grade` by a room admin.\nPlease contact the room owner before re-entering the room."},
        {"session ended", [](MainWindow& w) { w.GetScreenRequests().RoomSessionEnded(); }, "",
         "The room admin has ended this session."},
    };
    for (const Case& c : cases) {
        OnTheDashboard();
        window->LoadRoomAccess(kRoom);
        ASSERT_EQ(window->GetCurrentScreen(), MainWindowScreen::RoomAccess);
        const size_t toasts = window->GetToastHandler()->GetShown().size();
        c.act(*window);
        // The caller returns first: the screen changes only from the event queue.
        EXPECT_EQ(window->GetCurrentScreen(), MainWindowScreen::RoomAccess) << c.name;
        EXPECT_TRUE(WaitFor([&] { return window->GetCurrentScreen() == MainWindowScreen::Dashboard; })) << c.name;
        const auto& shown = window->GetToastHandler()->GetShown();
        if (c.toast.isEmpty()) {
            EXPECT_EQ(shown.size(), toasts) << c.name;
        } else {
            ASSERT_EQ(shown.size(), toasts + 1) << c.name;
            EXPECT_EQ(shown.back().message, c.toast) << c.name;
            EXPECT_EQ(shown.back().type, Toast::Type::Error) << c.name;
        }
        ModalDialogController* dialogs = Find<ModalDialogController>();
        ASSERT_NE(dialogs, nullptr);
        // The dialog that is open, over the dashboard, with its text.
        QString shownDialog;
        for (const char* name : {"kickedFromRoomModal", "roomSessionEndedModal"}) {
            // The dialogs' documents are made with the dialogs' controller; on a busy machine a moment later.
            QObject* dialog = nullptr;
            ASSERT_TRUE(WaitFor([&] {
                QObject* holder = dialogs->findChild<QObject*>(QString::fromUtf8(name));
                dialog = holder ? holder->property("modal").value<QObject*>() : nullptr;
                return dialog != nullptr;
            })) << c.name << ": no " << name;
            if (dialog->property("opened").toBool() || dialog->property("visible").toBool()) {
                shownDialog = dialog->property("description").toString();
                QMetaObject::invokeMethod(dialog, "close");
            }
        }
        EXPECT_EQ(shownDialog, c.dialog) << c.name;
    }
}

// A screen left just before the window closes waits for its deletion outside the scene; it must still
// go with the window's scene. Deleted after the engine, its bindings freed contexts that were gone and
// damaged the heap, which showed as a crash much later (the next window's end, in another case).
TEST_F(MainWindowTest, AScreenLeftJustBeforeTheWindowClosesGoesWithItsScene)
{
    struct Case {
        const char* name;
        std::function<QPointer<QQuickItem>()> leave;
    };
    const std::vector<Case> cases{
        {"the dashboard",
         [this] {
             QPointer<QQuickItem> left = Find<DashboardViewController>();
             window->LoadRoomAccess(kRoom);
             return left;
         }},
        {"room access",
         [this] {
             window->LoadRoomAccess(kRoom);
             QPointer<QQuickItem> left = RoomView();
             window->LoadDashboard();
             return left;
         }},
    };
    for (const Case& c : cases) {
        OnTheDashboard();
        const QPointer<QQuickItem> left = c.leave();
        ASSERT_TRUE(left) << c.name << ": the screen was deleted at once, so this case shows nothing";
        ASSERT_EQ(left->parentItem(), nullptr) << c.name;
        HalvorenApp::Instance()->DestroyMainWindow();
        window.reset();
        EXPECT_FALSE(left) << c.name << ": the screen outlived its window";
    }
}

// A capture whose end fails once, with the given throw.
class FailingEndCapture : public HT::TestCapture {
public:
    explicit FailingEndCapture(std::function<void()> fail) : fail(std::move(fail)) {}
    void ShutDownCapture() override
    {
        if (auto once = std::exchange(fail, nullptr))
            once();
        HT::TestCapture::ShutDownCapture();
    }
    std::function<void()> fail;
};

TEST_F(MainWindowTest, AFailingRoomCleanupIsLoggedAndNeverEscapesTheWindowsEnd)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"an integer", [] { throw 7; }, "Cleanup failed with exception: 7"},
        {"a standard exception", [] { throw std::runtime_error("device gone"); }, "Cleanup failed with exception: device gone"},
        {"anything else", [] { throw 2.5; }, "Cleanup failed with an unknown exception"},
    };
    const auto outgoing = VideoRoom::Instance()->GetOutgoingStreamManager();
    for (const Case& c : cases) {
        OnTheDashboard();
        HT::LogTail log;
        outgoing->SetCaptureFactory([fail = c.fail](const std::string&, const StreamSettings&) {
            return std::static_pointer_cast<StreamCapture>(std::make_shared<FailingEndCapture>(fail));
        });
        // A local capture whose end fails; whether it may publish does not matter here.
        ASSERT_TRUE(outgoing->ApplyStreamSettings("camera-1", HT::CameraSettings()));
        outgoing->StartCapture("camera-1", false);
        // The window goes as the program's end takes it: its destructor ends the room.
        window.reset();
        HalvorenApp::Instance()->DestroyMainWindow();
        EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        outgoing->EndAllCaptures();
        outgoing->SetCaptureFactory({});
    }
}

} // namespace
