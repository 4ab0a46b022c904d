#pragma once

#include <memory>
#include <string>

#include <QFuture>
#include <QObject>
#include <QPointer>

#include "DashboardViewController.h"
#include "backend/model/AccountEntities.h"
#include "modules/Room/RoomTypes.h"

class DashboardState;
class MainWindowServices;
class QQuickItem;

// A generic video-room address: the signalling URL is the address without its query, the room is
// its first "room_id"; token and PIN are never taken from it. Without a room, the log line why.
struct GenericJanusRoomAddress {
    std::string signalingUrl;
    std::string roomId;
    const char* error = nullptr;
};
GenericJanusRoomAddress ReadGenericJanusRoomAddress(const std::string& text);

// The signed-in user's home screen: owns the dashboard data and its view in the main window's scene,
// and turns the view's navigation into screen changes of the window. The window is its only lasting
// owner and drops it on the next screen switch, so nothing here touches a member after handing over.
// GUI thread only.
class Dashboard : public QObject, public std::enable_shared_from_this<Dashboard> {
    Q_OBJECT
public:
    static std::shared_ptr<Dashboard> Create(std::weak_ptr<MainWindowServices> mainWindow,
                                             const Halvoren::Backend::AccountInfoEntity& account);
    ~Dashboard() override;

    std::shared_ptr<DashboardState> GetDashboardState() { return dashboardState; }
    QQuickItem* GetDashboardView() const;
    DashboardViewController* GetViewController() const { return dashboardView; }

    void JoinRoomWithLink(const std::string& link);
    void JoinRoomWithHash(const std::string& roomHash, RoomMode mode);
    void JoinGenericJanusVideoRoom(const std::string& roomUrl);
    void StreamToPresenter();
    void LogOut();
    // The window follows a sign-out once it finished; one that failed or was cancelled leaves every
    // screen as it is. The window, not the dashboard, follows: the dashboard may be gone by then.
    static void FollowSignOut(std::weak_ptr<MainWindowServices> mainWindow, QFuture<void> signOut);

private:
    void ShowError(const QString& message) const;

    std::weak_ptr<MainWindowServices> mainWindow;
    std::shared_ptr<DashboardState> dashboardState;
    QPointer<DashboardViewController> dashboardView;
};
