#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMetaObject>
#include <QString>
#include <QUrl>

#include "MainScreenRequests.h"
#include "QmlItems.h"

class LiveSession;
class QQmlEngine;
class QQuickItem;
class QObject;
class VulkanWindow;
class RemoteControlDialogController;
class ToastNotificationHandler;
struct ToastNotification;
namespace Halvoren {
struct LinkUserActivity;
} // namespace Halvoren

enum class MainWindowScreen : int {
    None = 0,
    Login = 1,
    Dashboard = 2,
    RoomAccess = 3,
    Lobby = 4,
    LiveRoom = 5,
};

// What the main window offers the screens, panels and modals it shows: its window and scene, the
// requests of its screens, the live session, its toasts and dialogs. The window implements it;
// whoever makes a controller hands it the window, which the controller keeps weakly. GUI thread only.
class MainWindowServices {
public:
    virtual ~MainWindowServices();

    virtual bool HandleLink(const Halvoren::LinkUserActivity& link) = 0;
    virtual MainWindowScreen GetCurrentScreen() const = 0;

    // The live session of the window; empty outside a room. Users lock it for each use.
    virtual std::weak_ptr<LiveSession> GetLiveSession() const = 0;

    virtual void ShowToast(const ToastNotification& toast, bool force) = 0;
    virtual void DismissToast() = 0;
    virtual ToastNotificationHandler* GetToastHandler() const = 0;
    virtual void OpenAlertsModal() = 0;

    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() const = 0;
    // Calls changed, in receiver's thread and for its lifetime, after each change of IsFullScreen.
    virtual QMetaObject::Connection FollowFullScreen(QObject* receiver, std::function<void()> changed) = 0;

    // The window itself: to place other windows by it, and the render host of its scene's items. Null
    // for services without a window (a test's).
    VulkanWindow* GetWindow() const { return window_; }
    // The scene's engine and root item; null before the scene exists.
    QQmlEngine* GetEngine() const;
    QQuickItem* GetRoot() const;
    // Where the screens ask for another screen; the window follows each request at once.
    MainScreenRequests& GetScreenRequests() { return screenRequests_; }
    // The dialogs that put a request for control of this computer's screen to the user; null before
    // the window's scene is ready and after its dialogs have gone.
    RemoteControlDialogController* RemoteControlDialogs() const { return remoteControlDialogs_; }

protected:
    explicit MainWindowServices(VulkanWindow* window);
    void SetRemoteControlDialogs(RemoteControlDialogController* dialogs) { remoteControlDialogs_ = dialogs; }

private:
    VulkanWindow* const window_;
    RemoteControlDialogController* remoteControlDialogs_ = nullptr;
    MainScreenRequests screenRequests_;
};

namespace GUI {

// The window of the services, or null without them.
inline VulkanWindow* WindowOf(const std::shared_ptr<MainWindowServices>& services)
{
    return services ? services->GetWindow() : nullptr;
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
