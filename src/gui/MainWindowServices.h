#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <QMetaObject>
#include <QString>
#include <QUrl>

#include "QmlItems.h"

class AppServices;
class LiveSession;
class QQmlEngine;
class QQuickItem;
class QObject;
class VulkanWindow;
class RemoteControlDialogController;
class ToastNotificationHandler;
struct ToastNotification;
enum class RoomMode : int32_t;
namespace Halvoren {
struct GenericJanusVideoRoomParameters;
struct LinkUserActivity;
struct PresenterRoomInfo;
} // namespace Halvoren

enum class MainWindowScreen : int {
    None = 0,
    Login = 1,
    Dashboard = 2,
    RoomAccess = 3,
    Lobby = 4,
    LiveRoom = 5,
};

// A room to access: its hash, or a special invite as (invite code, room id).
using RoomAccessTarget = std::variant<std::string, std::pair<std::string, std::string>>;

// What the main window offers the screens, panels and modals it shows: its scene, the screens to go to,
// the live session, its toasts and dialogs, and the application that made it. The window implements it;
// whoever makes a controller hands it the window, which the controller keeps weakly. GUI thread only.
class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // The scene's engine and root item; null before the scene exists.
    virtual QQmlEngine* GetEngine() const = 0;
    virtual QQuickItem* GetRoot() const = 0;
    // The window itself: to place other windows by it, and the render host of its scene's items.
    virtual VulkanWindow* GetWindow() = 0;

    virtual void LoadLogin() = 0;
    virtual void LoadDashboard() = 0;
    virtual void LoadRoomAccess(const RoomAccessTarget& target, RoomMode mode, bool enterDirectly) = 0;
    virtual void LoadLobbyView(const std::string& roomHash, RoomMode mode, bool enterDirectly) = 0;
    virtual void LoadLiveRoomView() = 0;
    virtual void LoadStreamToPresenter(const Halvoren::PresenterRoomInfo& info) = 0;
    virtual void LoadGenericJanusVideoRoom(const Halvoren::GenericJanusVideoRoomParameters& parameters) = 0;
    virtual bool HandleLink(const Halvoren::LinkUserActivity& link) = 0;
    virtual MainWindowScreen GetCurrentScreen() const = 0;

    // The live session of the window; empty outside a room. Users lock it for each use.
    virtual std::weak_ptr<LiveSession> GetLiveSession() const = 0;
    virtual void HandleRoomConnectionFailure(int roomType) = 0;
    virtual void KickedFromRoom(const std::string& roomName) = 0;
    virtual void RoomSessionEnded() = 0;

    virtual void ShowToast(const ToastNotification& toast, bool force) = 0;
    virtual void DismissToast() = 0;
    virtual ToastNotificationHandler* GetToastHandler() const = 0;
    virtual void OpenAlertsModal() = 0;
    // The dialogs that put a request for control of this computer's screen to the user; null before
    // the window's scene is ready.
    virtual RemoteControlDialogController* RemoteControlDialogs() const = 0;

    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // Calls changed, in receiver's thread and for its lifetime, after each change of IsFullScreen.
    virtual QMetaObject::Connection FollowFullScreen(QObject* receiver, std::function<void()> changed) = 0;

    // The application that made the window; null for a window made on its own (a test's).
    virtual AppServices* GetApplication() const = 0;
};

namespace GUI {

// The window of the services, or null without them.
inline VulkanWindow* WindowOf(const std::shared_ptr<MainWindowServices>& services)
{
    return services ? services->GetWindow() : nullptr;
}

// The application that made the window, or null without the window or the application.
inline AppServices* ApplicationOf(const std::weak_ptr<MainWindowServices>& window)
{
    const auto services = window.lock();
    return services ? services->GetApplication() : nullptr;
}

// The address of a document of the module, given by its path below gui/.
inline QUrl DocumentUrl(const QString& document)
{
    return QUrl(QStringLiteral("qrc:/halvoren/gui/") + document);
}

// Creates a document of the module (its path below gui/) in the window's scene, under parent or else the
// scene's root; null when the window or its scene is gone or the root is no Controller.
template <typename Controller>
Controller* CreateInScene(const std::weak_ptr<MainWindowServices>& window, const QString& document,
                          QQuickItem* parent = nullptr, const std::function<void(Controller*)>& setup = {})
{
    const std::shared_ptr<MainWindowServices> main = window.lock();
    QQmlEngine* engine = main ? main->GetEngine() : nullptr;
    QQuickItem* under = parent ? parent : (main ? main->GetRoot() : nullptr);
    if (!engine || !under)
        return nullptr;
    return CreateController<Controller>(*engine, DocumentUrl(document), under, setup);
}

} // namespace GUI
