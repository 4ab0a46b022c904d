/*
 * Runs the main window: it swaps between sign-in, dashboard, room access, lobby and live room, and
 * owns the room session behind the last two. Requests arrive as signals, links or the start-up
 * call and end in a Load function, which waits for the QML if needed, drops the current view,
 * records the new screen and builds its view. The recorded screen decides what is dropped, so it
 * must change after the drop and not before. Lobby and live room share one session, which ends
 * when another screen replaces them or the window closes. Dialogs and toasts exist only once the
 * QML is ready.
 */
#include "MainWindow.h"

#include <QCoreApplication>
#include <QCloseEvent>
#include <QFuture>
#include <QWindowStateChangeEvent>

#include "DesktopServices.h"
#include "NativeUICaller.h"
#include "NativeWindowUtils.h"
#include "QmlItems.h"
#include "backend/AccountService.h"
#include "backend/AlertsService.h"
#include "backend/Auth0Service.h"
#include "backend/BackendAPIService.h"
#include "config/Configuration.h"
#include "config/DevelopmentSettings.h"
#include "log/Logger.h"
#include "modules/Alerts/AlertsControllers.h"
#include "modules/DashboardView/Dashboard.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/LinkHandler/LinkHandlerViewController.h"
#include "modules/LoginView/LoginViewController.h"
#include "modules/ModalDialogs/ModalDialogController.h"
#include "modules/ModalDialogs/RemoteControlDialogController.h"
#include "modules/ToastNotifications/ToastNotificationHandler.h"
#include "modules/RoomAccessView/RoomAccessViewController.h"
#include "platform/Platform.h"
#include "room/IncomingStreamManager.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

namespace {

const QUrl kDocument(QStringLiteral("qrc:/halvoren/gui/windows/MainWindow/MainWindow.qml"));

void SetTitleAndIcon(QWindow& window)
{
    window.setTitle(QStringLiteral("Halvoren Studio"));
    window.setIcon(QIcon(QStringLiteral(":/images/app-icon.png")));
}

} // namespace

std::shared_ptr<MainWindow> MainWindow::Create(unsigned long long nativeParent)
{
    // Shared ownership is required: views and dialogs are handed weak_from_this(), which yields an
    // empty pointer for a window not held by a shared_ptr.
    auto window = std::make_shared<MainWindow>();
    if (nativeParent) {
        // Inside the shell's window the title shows nowhere; it still names the window in the log.
        window->setTitle(QStringLiteral("Halvoren Studio"));
        window->embeddingHost = NativeWindowUtils::EmbedInNativeWindow(*window, static_cast<WId>(nativeParent));
    } else {
        // No shell window to live in: a top-level window of its own.
        SetTitleAndIcon(*window);
        window->setMinimumSize(QSize(1024, 600));
        window->resize(1280, 720);
    }
    return window;
}

// Sets no size, and embeddingHost stays unset, so the destructor has no host object to detach
// from.
std::shared_ptr<MainWindow> MainWindow::Create(QWindow* parent)
{
    auto window = std::make_shared<MainWindow>(parent);
    SetTitleAndIcon(*window);
    return window;
}

MainWindow::MainWindow(QWindow* parent)
    : VulkanWindow(kDocument, parent),
      MainWindowServices(this)
{
    const auto backend = Halvoren::Backend::BackendAPIService::Instance();
    // The window is the context object of these connections, so Qt drops them when it is
    // destroyed.
    connect(backend.get(), &Halvoren::Backend::BackendAPIService::ForceUpdate, this,
            [] { DesktopServices::StartUpdater(true); });
    connect(backend.get(), &Halvoren::Backend::BackendAPIService::CredentialsExpired, this, [this] {
        ShowToast(ToastNotification{Toast::Type::Error, {}, QStringLiteral("Credentials expired"), false}, false);
        LoadLogin();
    });
    FollowScreenRequests();
}

// Lets other modules change the screen by raising a request, without holding the window. The
// connections are made once, in the constructor, so requests can arrive before the QML is ready;
// the Load functions defer themselves in that case.
void MainWindow::FollowScreenRequests()
{
    const MainScreenRequests* requests = &GetScreenRequests();
    connect(requests, &MainScreenRequests::LoginRequested, this, &MainWindow::LoadLogin);
    connect(requests, &MainScreenRequests::DashboardRequested, this, &MainWindow::LoadDashboard);
    connect(requests, &MainScreenRequests::RoomAccessRequested, this,
            [this](const RoomAccessTarget& target, RoomMode mode, bool enterDirectly) {
                LoadRoomAccess(target, mode, enterDirectly);
            });
    connect(requests, &MainScreenRequests::LobbyRequested, this, &MainWindow::LoadLobbyView);
    connect(requests, &MainScreenRequests::LiveRoomRequested, this, &MainWindow::LoadLiveRoomView);
    connect(requests, &MainScreenRequests::StreamToPresenterRequested, this, &MainWindow::LoadStreamToPresenter);
    connect(requests, &MainScreenRequests::GenericJanusVideoRoomRequested, this, &MainWindow::LoadGenericJanusVideoRoom);
    connect(requests, &MainScreenRequests::LinkFollowRequested, this, &MainWindow::HandleLink);
    connect(requests, &MainScreenRequests::RoomConnectionFailedReported, this, &MainWindow::HandleRoomConnectionFailure);
    connect(requests, &MainScreenRequests::KickedFromRoomReported, this, &MainWindow::KickedFromRoom);
    connect(requests, &MainScreenRequests::RoomSessionEndedReported, this, &MainWindow::RoomSessionEnded);
}

MainWindow::~MainWindow()
{
    // The session ends first, while the QML scene its views live in still exists.
    QuitLiveRoom();
    Halvoren::Backend::AlertsService::Instance()->StopAlertsFetching();
    VulkanWindow::InvalidateQml();
    currentScreen = MainWindowScreen::None;
    // Usually null by now. It is still set when an earlier clean-up step threw before the session
    // was released.
    liveRoom.reset();
    // The shell's window outlives us; the object standing for it is ours, and must not take us with it.
    if (embeddingHost) {
        setParent(nullptr);
        delete embeddingHost.data();
    }
}

// The result is empty when no session runs and expires when the session is quit, so callers must
// lock it for each use.
std::weak_ptr<LiveSession> MainWindow::GetLiveSession() const
{
    return liveRoom;
}

void MainWindow::OnQmlReady()
{
    // Created before the base call because a deferred loader may show a toast, as
    // ReportUnusableLink does, and ShowToast drops toasts while there is no handler.
    toastHandler = std::make_unique<ToastNotificationHandler>(weak_from_this());
    // Emits QmlReady: the deferred screen loaders run here, before the dialogs exist.
    VulkanWindow::OnQmlReady();
    linkHandler = LinkHandlerViewController::Create(weak_from_this());
    modalDialogs = ModalDialogController::Create(weak_from_this());
    if (modalDialogs) {
        for (AlertsModalController* alerts : modalDialogs->findChildren<AlertsModalController*>())
            alerts->SetMainWindow(weak_from_this());
    }
    RemoteControlDialogController* remoteControl = RemoteControlDialogController::Create(weak_from_this());
    SetRemoteControlDialogs(remoteControl);
    // The dialog controller can be destroyed before the window; clearing the pointer then keeps it
    // from dangling.
    if (remoteControl)
        connect(remoteControl, &QObject::destroyed, this, [this] { SetRemoteControlDialogs(nullptr); });
    requestActivate();
}

// Drops the views but keeps the session. Resetting the screen to None matters: otherwise loading
// the same screen again would return early and leave the new scene empty.
void MainWindow::InvalidateQml()
{
    if (liveRoom)
        liveRoom->DropPreparedLiveRoomView();
    VulkanWindow::InvalidateQml();
    currentScreen = MainWindowScreen::None;
}

void MainWindow::LoadScreen(const std::function<void()>& loader)
{
    if (IsQmlReady()) {
        loader();
        return;
    }
    // Single shot, since the signal can come again after the QML is rebuilt, and an old request
    // must not replay then. Several waiting loaders run in the order they were requested, so the
    // last one determines the screen.
    connect(this, &VulkanWindow::QmlReady, this, loader, Qt::SingleShotConnection);
}

void MainWindow::SetCurrentScreen(MainWindowScreen screen)
{
    // Indexed by the enumerator's value: a change to MainWindowScreen needs the same change here,
    // in the same order.
    static const char* const names[] = {"none", "sign-in", "dashboard", "room access", "lobby", "live room"};
    currentScreen = screen;
    LOG(Halvoren::Logger::Info, "MainWindow", "Screen: %s", names[static_cast<int>(screen)]);
}

// Releases what belongs to the recorded screen, so it has to run before SetCurrentScreen. With the
// new screen already recorded, the old view would be left behind.
void MainWindow::InvalidateCurrentView()
{
    // The member is nulled before the item is dropped, so code that runs during the drop does not
    // find a dying view through it.
    auto dropItem = [](auto& pointer) { GUI::DropItem(std::exchange(pointer, nullptr)); };
    switch (currentScreen) {
    case MainWindowScreen::Login:
        dropItem(loginView);
        break;
    case MainWindowScreen::RoomAccess:
        dropItem(roomAccessView);
        break;
    case MainWindowScreen::Dashboard:
        dashboard.reset();
        break;
    case MainWindowScreen::Lobby:
    case MainWindowScreen::LiveRoom:
        // The lobby view goes before the session it belongs to. Leaving either of these two
        // screens this way ends the whole session, which is why moves between them skip this
        // function.
        if (liveRoom)
            liveRoom->DeleteLobbyView();
        QuitLiveRoom();
        break;
    case MainWindowScreen::None:
        break;
    }
}

void MainWindow::LoadLogin()
{
    // Sign-in always uses the configured server again.
    Halvoren::Backend::BackendAPIService::Instance()->ReloadConnectionConfig();
    // Tested after the reload above, so the server configuration is refreshed even when sign-in is
    // already showing.
    if (currentScreen == MainWindowScreen::Login)
        return;
    LoadScreen([this] {
        InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::Login);
        QPointer<QQuickItem> root = GetRoot();
        // Without a root item the screen still counts as loaded, and ScreenLoaded is emitted with
        // no view behind it.
        if (root) {
            loginView = LoginViewController::Create(weak_from_this(), root, LoginViewAccessType::Default);
            if (loginView)
                connect(loginView, &LoginViewController::AccountAvailable, this, [this] { LoadDashboard(); });
        }
        Q_EMIT ScreenLoaded(MainWindowScreen::Login);
    });
}

void MainWindow::LoadDashboard()
{
    if (currentScreen == MainWindowScreen::Dashboard)
        return;
    const std::optional<Halvoren::Backend::AccountInfoEntity> account =
        Halvoren::Backend::AccountService::Instance()->GetAccountInfo();
    // Without an account nothing changes: the current screen stays, and no sign-in is opened from
    // here.
    if (!account)
        return;
    // The account is captured by value because the loader may run long after this function has
    // returned.
    LoadScreen([this, account = *account] {
        InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::Dashboard);
        dashboard = Dashboard::Create(weak_from_this(), account);
        Q_EMIT ScreenLoaded(MainWindowScreen::Dashboard);
    });
}

// Picks the first screen. With an account at hand a usable link wins over the dashboard at once;
// otherwise the choice waits for the stored sign-in. It also runs again when room access is
// cancelled, and then replaces any held link with its argument.
void MainWindow::Start(std::optional<Halvoren::LinkUserActivity> link)
{
    setVisible(true);
    pendingLink = std::move(link);
    const auto alerts = Halvoren::Backend::AlertsService::Instance();
    const auto accounts = Halvoren::Backend::AccountService::Instance();
    if (accounts->GetAccountInfo()) {
        alerts->StartAlertsFetching();
        if (!HandlePendingLink())
            LoadDashboard();
        return;
    }
    // The first alerts fetch waits for the stored sign-in: sent before it, it goes without the
    // user's token and the service refuses it.
    // The application is the context: Qt 6.4 asserts on a context gone before the answer, and the
    // window may go first (the weak pointer drops such an answer).
    std::weak_ptr<MainWindow> weak = weak_from_this();
    accounts->LoadAccountInfo()
        .then(QCoreApplication::instance(),
              [weak, alerts](const Halvoren::Backend::AccountInfoEntity&) {
                  const auto window = weak.lock();
                  if (!window)
                      return;
                  alerts->StartAlertsFetching();
                  // A link that arrived through HandleLink while the account was loading is held
                  // in pendingLink and is taken here.
                  if (window->HandlePendingLink())
                      return;
                  // Back into the last room when it was left in stream-only mode.
                  const std::string roomId = Halvoren::Configuration::GetPropertyString("room.Id", "");
                  const std::string roomHash = Halvoren::Configuration::GetPropertyString("room.Hash", "");
                  // Both conditions must hold: a room ID is stored, and that ID is in the list of
                  // stream-only rooms. The ID is used for the lookup, the hash for entering.
                  if (!roomId.empty() && Halvoren::Configuration::FindStringInArrayProperty("Rooms.StreamOnlyMode", roomId))
                      window->LoadRoomAccess(roomHash, RoomMode::StreamOnly, true);
                  else
                      window->LoadDashboard();
              })
        .onFailed(QCoreApplication::instance(), [weak, alerts] {
            const auto window = weak.lock();
            if (!window)
                return;
            alerts->StartAlertsFetching();
            if (!window->HandlePendingLink())
                window->LoadLogin();
        });
}

// Before the first screen the link is only stored, and false says it has not been acted on; Start
// picks it up later. A newer link replaces one still held.
bool MainWindow::HandleLink(const Halvoren::LinkUserActivity& link)
{
    pendingLink = link;
    if (currentScreen == MainWindowScreen::None)
        return false;
    return HandlePendingLink();
}

// True means the link was taken, not that a room opened: a confirmation may still be pending.
// False lets Start fall back to the dashboard or sign-in.
bool MainWindow::HandlePendingLink()
{
    if (!pendingLink)
        return false;
    // Taken out before it is examined, so a link is tried once, even when it turns out to be
    // incomplete.
    const Halvoren::LinkUserActivity link = *std::exchange(pendingLink, std::nullopt);
    // A room link may need the user's confirmation first (another server, another room); declined,
    // the future never finishes successfully and nothing changes.
    // A profile made for development may enter a linked room without stopping at the lobby.
    const bool enterDirectly = Halvoren::Configuration::GetPropertyBool(Halvoren::Configuration::EnterRoomFromLinkConfigKey, false);
    // Holds the link by reference, which works because it is called only within this function. The
    // continuation inside outlives the call and therefore copies the target and reaches the window
    // through a weak pointer.
    auto accessAfterConfirmation = [this, &link, enterDirectly](const RoomAccessTarget& target, const std::string& reference) {
        if (!linkHandler) {
            LoadRoomAccess(target, RoomMode::Conference, enterDirectly);
            return;
        }
        const std::weak_ptr<MainWindow> weak = weak_from_this();
        linkHandler->HandleRoomLink(link.url, reference).then([weak, target, enterDirectly] {
            if (const auto window = weak.lock())
                window->LoadRoomAccess(target, RoomMode::Conference, enterDirectly);
        });
    };
    switch (link.type) {
    case Halvoren::LinkActivityType::RoomHash:
        if (link.roomHash.empty())
            return false;
        accessAfterConfirmation(link.roomHash, link.roomHash);
        return true;
    case Halvoren::LinkActivityType::RoomSpecialInvite:
        if (link.code.empty() || link.roomId.empty())
            return false;
        // An invite needs both parts: the code and room ID together form the target, while the
        // room ID alone is the reference for the confirmation.
        accessAfterConfirmation(std::make_pair(link.code, link.roomId), link.roomId);
        return true;
    case Halvoren::LinkActivityType::SSO:
        Halvoren::Backend::AccountService::Instance()->LegacySSOLoginComplete("");
        return true;
    case Halvoren::LinkActivityType::AuthorizationCode:
        Halvoren::Backend::Auth0Service::Instance()->AuthorizationCodeReceived(link.code);
        return true;
    case Halvoren::LinkActivityType::BoxAuthorized:
        // Without a session the authorisation has no receiver; the link still counts as handled.
        if (liveRoom)
            liveRoom->BoxAppAuthorized();
        return true;
    case Halvoren::LinkActivityType::FrameIOAuthorized:
        if (liveRoom)
            liveRoom->FrameIOAppAuthorized();
        return true;
    default:
        return false;
    }
}

// Goes through LoadScreen although no screen changes: a toast shown before the QML is ready would
// be lost.
void MainWindow::ReportUnusableLink()
{
    LoadScreen([this] { ShowToast(ToastNotification{Toast::Type::Error, {}, QStringLiteral("Invalid room URL"), false}, false); });
}

// Has no early return for an already open access screen, so a second link replaces the first
// request and its view.
void MainWindow::LoadRoomAccess(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly)
{
    LoadScreen([this, target, mode, enterDirectly] {
        InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::RoomAccess);
        roomAccessView = RoomAccessViewController::Create(weak_from_this());
        if (roomAccessView) {
            // Giving up starts over, without the link.
            connect(roomAccessView, &RoomAccessViewController::OnCancelled, this, [this] { Start(std::nullopt); });
            // Connected before AccessRoom is called below, so an answer given during that call is
            // not missed.
            connect(roomAccessView, &RoomAccessViewController::AccessAvailable, this,
                    [this, mode, enterDirectly](const Halvoren::Backend::RoomAccessEntity& access) {
                        std::string hash;
                        // The full room record is preferred over the minimal one. If neither gives
                        // a hash, the access screen stays as it is.
                        if (access.fullRoom)
                            hash = access.fullRoom->roomHash;
                        else if (access.minimalRoom)
                            hash = access.minimalRoom->roomHash;
                        if (!hash.empty())
                            LoadLobbyView(hash, mode, enterDirectly);
                    });
            roomAccessView->AccessRoom(target);
        }
        Q_EMIT ScreenLoaded(MainWindowScreen::RoomAccess);
    });
}

// Serves both first entry and the return from the live room. The mode and enterDirectly are
// carried along from the request that led here.
void MainWindow::LoadLobbyView(const std::string& roomHash, RoomMode mode, bool enterDirectly)
{
    if (currentScreen == MainWindowScreen::Lobby)
        return;
    LoadScreen([this, roomHash, mode, enterDirectly] {
        // From the live room the running session and its view stay.
        if (currentScreen != MainWindowScreen::Lobby && currentScreen != MainWindowScreen::LiveRoom)
            InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::Lobby);
        const std::shared_ptr<LiveRoom> room = InitLiveRoomIfNeeded();
        const QFuture<void> start = room->StartInteractive(roomHash, RoomOptions{0, mode, 0, 25});
        room->CreateLobbyView(weak_from_this(), enterDirectly, std::nullopt);
        // A start that fails is shown by the lobby, which would otherwise wait for ever.
        room->FollowStart(start);
        Q_EMIT ScreenLoaded(MainWindowScreen::Lobby);
    });
}

// Normally follows the lobby and keeps its session, exchanging just the view. From another screen
// that screen is dropped first, and a session is created if there is none.
void MainWindow::LoadLiveRoomView()
{
    if (currentScreen == MainWindowScreen::LiveRoom)
        return;
    LoadScreen([this] {
        if (currentScreen != MainWindowScreen::Lobby && currentScreen != MainWindowScreen::LiveRoom)
            InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::LiveRoom);
        const std::shared_ptr<LiveRoom> room = InitLiveRoomIfNeeded();
        room->DeleteLobbyView();
        room->CreateLiveRoomView(weak_from_this());
        Q_EMIT ScreenLoaded(MainWindowScreen::LiveRoom);
    });
}

void MainWindow::LoadStreamToPresenter(const Halvoren::PresenterRoomInfo& info)
{
    // A running session is not interrupted: the request is dropped in the lobby and in the live
    // room, whereas LoadLobbyView can be reached from the live room.
    if (currentScreen == MainWindowScreen::Lobby || currentScreen == MainWindowScreen::LiveRoom)
        return;
    LoadScreen([this, info] {
        // Tested again because the loader may have waited for the QML, and a loader queued ahead
        // of it may have opened the lobby meanwhile.
        if (currentScreen != MainWindowScreen::Lobby && currentScreen != MainWindowScreen::LiveRoom)
            InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::Lobby);
        const std::shared_ptr<LiveRoom> room = InitLiveRoomIfNeeded();
        const Halvoren::GenericJanusVideoRoomParameters parameters{info.janusWsUrl, info.janusToken, info.roomId, info.roomPIN};
        const QFuture<void> start = room->StartPresenter(parameters);
        // Passes true for direct entry; the otherwise similar LoadGenericJanusVideoRoom passes
        // false.
        room->CreateLobbyView(weak_from_this(), true, std::nullopt);
        room->FollowStart(start);
        Q_EMIT ScreenLoaded(MainWindowScreen::Lobby);
    });
}

// Takes the connection parameters ready made, where LoadStreamToPresenter first assembles them
// from the presenter's room information.
void MainWindow::LoadGenericJanusVideoRoom(const Halvoren::GenericJanusVideoRoomParameters& parameters)
{
    if (currentScreen == MainWindowScreen::Lobby || currentScreen == MainWindowScreen::LiveRoom)
        return;
    LoadScreen([this, parameters] {
        if (currentScreen != MainWindowScreen::Lobby && currentScreen != MainWindowScreen::LiveRoom)
            InvalidateCurrentView();
        SetCurrentScreen(MainWindowScreen::Lobby);
        const std::shared_ptr<LiveRoom> room = InitLiveRoomIfNeeded();
        const QFuture<void> start = room->StartPresenter(parameters);
        room->CreateLobbyView(weak_from_this(), false, std::nullopt);
        room->FollowStart(start);
        Q_EMIT ScreenLoaded(MainWindowScreen::Lobby);
    });
}

std::shared_ptr<LiveRoom> MainWindow::InitLiveRoomIfNeeded()
{
    // Device access is requested once per session, when it is created, and not again as the
    // screens sharing it change.
    if (!liveRoom) {
        InitLiveRoom();
        // Asked now so that the system's question comes before the lobby's devices; the answers
        // are read where the devices are opened.
        Halvoren::RequestCameraAccess({});
        Halvoren::RequestMicrophoneAccess({});
    }
    return liveRoom;
}

// Does nothing but return the session when there is one. After QuitLiveRoom has released it, the
// next call builds and registers a new one.
std::shared_ptr<LiveRoom> MainWindow::InitLiveRoom()
{
    if (!liveRoom) {
        liveRoom = LiveRoom::Create();
        // The core keeps only a weak reference: the window owns the session object.
        Halvoren::VideoRoom::Instance()->Init(std::weak_ptr<Halvoren::VideoRoomDelegate>(liveRoom));
        liveRoom->StartInit();
    }
    return liveRoom;
}

// Works from the outside in: outgoing captures, incoming streams, the session, then the core they
// all run on. Either stream manager may be absent. An exception from a step skips the ones after
// it; QuitLiveRoom catches it.
void MainWindow::QuitLiveRoomSteps()
{
    LOG(Halvoren::Logger::Debug, "LiveRoom", "Terminating live room");
    const auto videoRoom = Halvoren::VideoRoom::Instance();
    if (const auto outgoing = videoRoom->GetOutgoingStreamManager())
        outgoing->EndAllCaptures();
    if (const auto incoming = videoRoom->GetIncomingStreamManager())
        incoming->ShutDown();
    if (liveRoom) {
        // Released even when its end fails, so that a later room starts afresh.
        const std::shared_ptr<LiveRoom> room = std::exchange(liveRoom, nullptr);
        room->Terminate();
    }
    videoRoom->Terminate();
    Halvoren::PresenterRoomMonitor::ClearRoomInfo();
}

void MainWindow::QuitLiveRoom()
{
    // Runs from ~MainWindow and closeEvent too, where nothing may escape.
    try {
        QuitLiveRoomSteps();
    } catch (int code) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Cleanup failed with exception: %d", code);
    } catch (const std::exception& error) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Cleanup failed with exception: %s", error.what());
    } catch (...) {
        LOG(Halvoren::Logger::Warning, "LiveRoom", "Cleanup failed with an unknown exception");
    }
}

// Queued because loading the dashboard destroys the session, and the callers react to events of
// that session. The handler in progress returns first; if the window is destroyed before then, Qt
// discards the call.
void MainWindow::PostLoadDashboard()
{
    QMetaObject::invokeMethod(this, [this] { LoadDashboard(); }, Qt::QueuedConnection);
}

void MainWindow::HandleRoomConnectionFailure(int roomType)
{
    QString message = QStringLiteral("Room connection failed");
    // This type has its own message and also clears the stored presenter room, which other
    // failures leave alone until the session is quit.
    if (roomType == 2) {
        message = QStringLiteral("Rodazuvur connection failed");
        Halvoren::PresenterRoomMonitor::ClearRoomInfo();
    }
    ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
    PostLoadDashboard();
}

// The dialog belongs to the window and not to the room's view, so it is not among the things
// dropped when the queued dashboard load ends the session.
void MainWindow::KickedFromRoom(const std::string& roomName)
{
    if (modalDialogs)
        modalDialogs->OpenKickedFromRoomModal(roomName);
    PostLoadDashboard();
}

void MainWindow::RoomSessionEnded()
{
    if (modalDialogs)
        modalDialogs->OpenSessionEndedModal();
    PostLoadDashboard();
}

// Toasts that arrive before the QML is ready are dropped without being kept for later.
void MainWindow::ShowToast(const ToastNotification& toast, bool force)
{
    if (toastHandler)
        toastHandler->ShowToast(toast, force);
}

void MainWindow::DismissToast()
{
    if (toastHandler)
        toastHandler->DismissToast();
}

void MainWindow::OpenAlertsModal()
{
    if (modalDialogs)
        modalDialogs->OpenAlertsModal();
}

// The direction from the application to the native side. The flag is set before the native call,
// so a report of the same state coming back through NotifyFullScreenState ends at its first test.
void MainWindow::SetFullScreen(bool on)
{
    if (on == fullScreen)
        return;
    fullScreen = on;
    NativeUICaller::Instance()->SetFullScreen(on);
    Q_EMIT FullScreenChanged();
}

// The opposite direction: the change has already happened natively, so it is recorded and
// announced, and no native call is made that could echo it.
void MainWindow::NotifyFullScreenState(bool on)
{
    if (on == fullScreen)
        return;
    fullScreen = on;
    Q_EMIT FullScreenChanged();
}

bool MainWindow::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // Unchanged geometry is skipped to protect the one-step history. If a Move and a Resize
        // both arrive with the same final geometry, handling the second would overwrite
        // previousNormalGeometry with the value just stored.
        if (windowState() == Qt::WindowNoState && !fullScreen && geometry() != normalGeometry) {
            previousNormalGeometry = normalGeometry;
            normalGeometry = geometry();
        }
        break;
    case QEvent::WindowStateChange:
        if (windowState() != Qt::WindowNoState) {
            // The move or resize that came with leaving the normal state is not the normal geometry.
            auto* change = dynamic_cast<QWindowStateChangeEvent*>(e);
            // Example: a 1280x720 window is maximised and the resize to 1920x1080 arrives while
            // the state still reads normal. normalGeometry becomes 1920x1080 and the previous one
            // 1280x720; the state change then puts 1280x720 back.
            if (change && change->oldState() == Qt::WindowNoState)
                normalGeometry = previousNormalGeometry;
        } else if (!fullScreen) {
            previousNormalGeometry = normalGeometry;
            normalGeometry = geometry();
        }
        break;
    default:
        break;
    }
    return VulkanWindow::event(e);
}

// Stores the normal geometry together with the current state, so a maximised window keeps the size
// to return to. A normal window of 1280x720 at (100, 100) is written as "100 100 1280 720 0";
// maximised, the last number is 2.
void MainWindow::SaveState()
{
    if (windowState() == Qt::WindowNoState && !fullScreen)
        normalGeometry = geometry();
    // Happens when the window never had a normal geometry; the previously stored value is then
    // left untouched.
    if (normalGeometry.isNull()) {
        LOG(Halvoren::Logger::Warning, "MainWindow", "No geometry available to save");
        return;
    }
    const QString state = QStringLiteral("%1 %2 %3 %4 %5")
                              .arg(normalGeometry.x())
                              .arg(normalGeometry.y())
                              .arg(normalGeometry.width())
                              .arg(normalGeometry.height())
                              .arg(static_cast<int>(windowState()));
    LOG(Halvoren::Logger::Debug, "MainWindow", "Saving window state: %s", qPrintable(state));
    Halvoren::Configuration::SetPropertyString("MainWindowState", state.toStdString());
}

// The user sees the application from here on: the line marks the end of start-up in the log.
void MainWindow::OnFirstScenePresented()
{
    LOG(Halvoren::Logger::Info, "MainWindow", "First frame presented");
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    LOG(Halvoren::Logger::Debug, "MainWindow", "Window closed");
    // Saved first, while the window still has its geometry and state. The destructor quits the
    // room once more, so the clean-up steps have to cope with a session that has already gone.
    SaveState();
    QuitLiveRoom();
    e->accept();
}
