/*
 * Turns the home screen's navigation into requests on the main window. Room links and generic
 * Janus addresses are parsed here first, while a room hash is passed on as given; input that
 * cannot be read ends in a log line and an error toast, with no screen change. Create sets up the
 * data state and its error toasts before it makes the view. The window is held weakly and locked
 * for each use, so once it is gone no toast or screen change follows.
 */
#include "Dashboard.h"

#include <QCoreApplication>
#include <QUrl>
#include <QUrlQuery>

#include <utility>

#include "DashboardState.h"
#include "DashboardViewController.h"
#include "QmlItems.h"
#include "backend/AccountService.h"
#include "log/Logger.h"
#include "modules/LinkHandler/LinkUserActivity.h"
#include "modules/Login/PresenterRoomInfo.h"
#include "room/ConnectionParameters.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

std::shared_ptr<Dashboard> Dashboard::Create(std::weak_ptr<MainWindowServices> mainWindow,
                                             const Halvoren::Backend::AccountInfoEntity& account)
{
    auto dashboard = std::make_shared<Dashboard>();
    dashboard->mainWindow = mainWindow;
    std::shared_ptr<DashboardState> state = DashboardState::Create(account);
    // A service gone is told once, not at every refetch, until it answers again.
    auto unreachable = std::make_shared<bool>(false);
    // The flag is shared with the ServiceAnswered handler below. Three unanswered fetches in a row
    // show one toast, at the first; an answer clears the flag, so the next loss is told again.
    // Errors reported with unanswered false show a toast each time.
    connect(state.get(), &DashboardState::ConnectionErrorEncountered, dashboard.get(), [mainWindow, unreachable](bool unanswered) {
        LOG(Halvoren::Logger::Error, "Dashboard", "Network error%s", unanswered ? ": the service does not answer" : "");
        const auto window = mainWindow.lock();
        // The exchange returns the old flag and sets it, so the first unanswered error passes and
        // the next returns here. It comes last in the condition: without a window, or for another
        // kind of error, the flag stays as it was.
        if (!window || (unanswered && std::exchange(*unreachable, true)))
            return;
        if (unanswered)
            window->ShowToast({Toast::Type::Warning, QStringLiteral("Connection lost"),
                               QStringLiteral("The service does not answer. Trying again\u2026"), false},
                              false);
        else
            window->ShowToast({Toast::Type::Error, {},
                               QStringLiteral("An unexpected error occurred. If this issue continues, please contact support."), false},
                              false);
    });
    connect(state.get(), &DashboardState::ServiceAnswered, dashboard.get(), [unreachable] { *unreachable = false; });
    dashboard->dashboardState = std::move(state);
    // The view comes last because it is handed this dashboard, whose window and state are set by
    // now.
    dashboard->dashboardView = DashboardViewController::Create(mainWindow, dashboard);
    return dashboard;
}

Dashboard::~Dashboard()
{
    // Detached first, so that this object's teardown does not delete the view under the scene.
    GUI::DropItem(dashboardView);
}

QQuickItem* Dashboard::GetDashboardView() const
{
    // Null once the view has been deleted, as the QPointer clears itself.
    return dashboardView.data();
}

void Dashboard::ShowError(const QString& message) const
{
    if (const auto window = mainWindow.lock())
        window->ShowToast({Toast::Type::Error, {}, message, false}, false);
}

void Dashboard::JoinRoomWithLink(const std::string& link)
{
    const std::optional<Halvoren::LinkUserActivity> activity = Halvoren::LinkUserActivity::Create(link);
    if (!activity) {
        LOG(Halvoren::Logger::Error, "Dashboard", "Invalid room URL: %s", link.c_str());
        ShowError(QStringLiteral("Invalid room URL"));
        return;
    }
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().FollowLink(*activity);
}

void Dashboard::JoinRoomWithHash(const std::string& roomHash, RoomMode mode)
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowRoomAccess(RoomAccessTarget(roomHash), mode, false);
}

// For example, a query of "room_id=1234&pin=9" gives roomId "1234", and the pin is dropped with
// the query. Without a room_id the signalling URL is still filled in, so callers must test error
// before they use the rest.
GenericJanusRoomAddress ReadGenericJanusRoomAddress(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::TolerantMode);
    if (text.empty() || !url.isValid())
        return {{}, {}, "Invalid room URL"};
    GenericJanusRoomAddress address;
    // Only the query is cut off: port and path stay, and so does a fragment.
    address.signalingUrl = url.toString(QUrl::RemoveQuery | QUrl::FullyEncoded).toStdString();
    address.roomId = QUrlQuery(url).queryItemValue(QStringLiteral("room_id")).toStdString();
    if (address.roomId.empty())
        address.error = "Invalid room URL: no room ID";
    return address;
}

void Dashboard::JoinGenericJanusVideoRoom(const std::string& roomUrl)
{
    const auto window = mainWindow.lock();
    if (!window)
        return;
    const GenericJanusRoomAddress address = ReadGenericJanusRoomAddress(roomUrl);
    // A null error means success. The log line gets the exact reason, the toast the same short
    // text for both failures.
    if (address.error) {
        LOG(Halvoren::Logger::Error, "Dashboard", "%s", address.error);
        ShowError(QStringLiteral("Invalid room URL"));
        return;
    }
    LOG(Halvoren::Logger::Debug, "Dashboard", "Connecting to Janus video room %s using signaling URL %s", address.roomId.c_str(),
        address.signalingUrl.c_str());
    window->GetScreenRequests().ShowGenericJanusVideoRoom(Halvoren::GenericJanusVideoRoomParameters{address.signalingUrl, {}, address.roomId, {}});
}

void Dashboard::StreamToPresenter()
{
    const auto window = mainWindow.lock();
    if (!window)
        return;
    const std::optional<Halvoren::PresenterRoomInfo> record = Halvoren::PresenterRoomMonitor::ReadRoomInfo();
    if (!record) {
        ShowError(QStringLiteral("No Rodazuvur connection info available"));
        return;
    }
    // The toast goes first, because the screen request may drop this dashboard. After that only
    // locals such as window and record may be used.
    window->ShowToast({Toast::Type::Success, {}, QStringLiteral("Found Rodazuvur connection info"), false}, false);
    window->GetScreenRequests().ShowStreamToPresenter(*record);
}

void Dashboard::LogOut()
{
    FollowSignOut(mainWindow, Halvoren::Backend::AccountService::Instance()->LogOut());
}

void Dashboard::FollowSignOut(std::weak_ptr<MainWindowServices> mainWindow, QFuture<void> signOut)
{
    // The step takes no future as argument, so Qt skips it when the sign-out failed or was
    // cancelled. With the application as its context it does not depend on the dashboard still
    // being there.
    signOut.then(QCoreApplication::instance(), [mainWindow] {
        if (const auto window = mainWindow.lock())
            window->GetScreenRequests().ShowLogin();
    });
}
