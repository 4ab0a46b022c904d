#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <QPointer>
#include <QRect>
#include <QUrl>

#include "MainWindowServices.h"
#include "QmlItems.h"
#include "modules/LinkHandler/LinkUserActivity.h"
#include "modules/Login/PresenterRoomInfo.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "modules/Room/RoomTypes.h"
#include "room/ConnectionParameters.h"
#include "windows/VulkanWindow/VulkanWindow.h"

class Dashboard;
class LinkHandlerViewController;
class LiveRoom;
class LoginViewController;
class ModalDialogController;
class RemoteControlDialogController;
class QQmlEngine;
class QQuickItem;
class RoomAccessViewController;
class ToastNotificationHandler;

// The one window the whole interface runs in: it loads the screens (sign-in, dashboard, room access,
// lobby, live room) one at a time into its QML scene, and keeps what outlives a screen: the pending
// link, the live room, toasts and the global dialogs. Held by the application object; controllers hold
// it weakly. GUI thread only; loads asked before the scene exists wait for its QmlReady, in order.
class MainWindow : public VulkanWindow, public MainWindowServices, public std::enable_shared_from_this<MainWindow> {
    Q_OBJECT
public:
    // nativeParent: an X11 window id to embed into, or 0 for a top-level window.
    static std::shared_ptr<MainWindow> Create(unsigned long long nativeParent);
    static std::shared_ptr<MainWindow> Create(QWindow* parent);

    explicit MainWindow(QWindow* parent = nullptr);
    ~MainWindow() override;

    void Start(std::optional<Halvoren::LinkUserActivity> link);
    // Runs the loader now, or once at the next QmlReady when the scene is not ready yet.
    void LoadScreen(const std::function<void()>& loader);
    void InvalidateCurrentView();
    void LoadLogin();
    void LoadDashboard();
    MainWindowScreen GetCurrentScreen() const override { return currentScreen; }

    // Room paths. Keeps the link as the pending one; while a screen shows, handles it at once.
    bool HandleLink(const Halvoren::LinkUserActivity& link) override;
    // True when the pending link led somewhere; the link is consumed either way.
    bool HandlePendingLink();
    // A link handed in that leads nowhere: the person is told so, once the scene can show it.
    void ReportUnusableLink();
    void LoadRoomAccess(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly);
    void LoadRoomAccess(const RoomAccessTarget& target) { LoadRoomAccess(target, RoomMode::Conference, false); }
    // Starts the session (kept when coming back from the live room) and shows its lobby.
    void LoadLobbyView(const std::string& roomHash, RoomMode mode, bool enterDirectly);
    void LoadLiveRoomView();
    void LoadStreamToPresenter(const Halvoren::PresenterRoomInfo& info);
    // A room of a generic video-room server; its lobby waits for the person to enter.
    void LoadGenericJanusVideoRoom(const Halvoren::GenericJanusVideoRoomParameters& parameters);
    std::shared_ptr<LiveRoom> InitLiveRoomIfNeeded();
    std::shared_ptr<LiveRoom> InitLiveRoom();
    // A session its maker already started becomes this window's (a room of a test's own making).
    void AdoptLiveRoom(std::shared_ptr<LiveRoom> room) { liveRoom = std::move(room); }
    // Ends every capture, the incoming streams, the session and the core room, in that order; a
    // failing step is logged and ends the cleanup, never the caller (it runs in the destructor).
    void QuitLiveRoom();
    // The returns to the dashboard are queued: the live room's callback that asks for one finishes
    // before the room is torn down.
    void HandleRoomConnectionFailure(int roomType);
    void KickedFromRoom(const std::string& roomName);
    void RoomSessionEnded();
    // Controllers lock it for each use; the window is the only lasting owner.
    std::weak_ptr<LiveRoom> GetLiveRoom() const { return liveRoom; }
    std::weak_ptr<LiveSession> GetLiveSession() const override;
    // The dialogs that put a request for control of this computer's screen to the user; null before
    // the window's QML is ready or when their document did not load.

    void ShowToast(const ToastNotification& toast, bool force) override;
    void DismissToast() override;
    void OpenAlertsModal() override;
    ToastNotificationHandler* GetToastHandler() const override { return toastHandler.get(); }

    // Asked by the interface: the shell follows through its callback.
    void SetFullScreen(bool on) override;
    // Reported by the shell: no call back.
    void NotifyFullScreenState(bool on);
    bool IsFullScreen() const override { return fullScreen; }
    QMetaObject::Connection FollowFullScreen(QObject* receiver, std::function<void()> changed) override
    {
        return connect(this, &MainWindow::FullScreenChanged, receiver, std::move(changed));
    }
    // "x y width height state" of the normal geometry under "MainWindowState".
    void SaveState();


    static QUrl DocumentUrl(const QString& document) { return GUI::DocumentUrl(document); }
    template <typename Controller>
    static Controller* CreateInScene(const std::weak_ptr<MainWindow>& window, const QString& document,
                                     QQuickItem* parent = nullptr, const std::function<void(Controller*)>& setup = {})
    {
        return GUI::CreateInScene<Controller>(std::weak_ptr<MainWindowServices>(window), document, parent, setup);
    }

Q_SIGNALS:
    void FullScreenChanged();
    // After a screen loader ran (tests and the room flows follow the flow by it).
    void ScreenLoaded(MainWindowScreen screen);

public Q_SLOTS:
    void OnQmlReady() override;
    void InvalidateQml() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void OnFirstScenePresented() override;

private:
    void SetCurrentScreen(MainWindowScreen screen);
    void QuitLiveRoomSteps();
    void PostLoadDashboard();
    // The screens' requests, followed as they are made.
    void FollowScreenRequests();

    std::optional<Halvoren::LinkUserActivity> pendingLink;
    MainWindowScreen currentScreen = MainWindowScreen::None;
    QRect normalGeometry;
    QRect previousNormalGeometry;
    bool fullScreen = false;
    // The shell's window as a foreign parent, while this window is embedded in it.
    QPointer<QWindow> embeddingHost;
    QPointer<LinkHandlerViewController> linkHandler;
    QPointer<ModalDialogController> modalDialogs;
    std::unique_ptr<ToastNotificationHandler> toastHandler;
    QPointer<LoginViewController> loginView;
    std::shared_ptr<Dashboard> dashboard;
    QPointer<RoomAccessViewController> roomAccessView;
    std::shared_ptr<LiveRoom> liveRoom;
};
