/*
 * Drives the dashboard screen: creates its QML view, switches between the loading and dashboard
 * views as the state reports loading, and passes the user's actions on to the dashboard or the
 * window. The callback in Create supplies the weak references that componentComplete needs to
 * subscribe to the state and set up the rooms controller. Actions that need the dashboard or the
 * window lock the reference first and do nothing once it has expired.
 */
#include "DashboardViewController.h"

#include "Dashboard.h"
#include "DashboardRoomsController.h"
#include "DashboardState.h"
#include "DesktopServices.h"
#include "QmlItems.h"
#include "Version.h"
#include "backend/BackendAPIService.h"
#include "modules/AccountSettings/AccountSettingsController.h"
#include "MainWindowServices.h"

// Gives null when the window or the dashboard is already gone, so callers have to check the
// result.
DashboardViewController* DashboardViewController::Create(std::weak_ptr<MainWindowServices> mainWindow,
                                                         std::weak_ptr<Dashboard> dashboard)
{
    if (mainWindow.expired() || dashboard.expired())
        return nullptr;
    return GUI::CreateInScene<DashboardViewController>(
        mainWindow, QStringLiteral("components/DashboardView/DashboardView.qml"), nullptr,
        [&](DashboardViewController* view) {
            view->setProperty("version", QString::fromUtf8(GUI::kDisplayVersion));
            view->mainWindow = mainWindow;
            // Has to be set by the time componentComplete runs; with an empty reference that
            // method returns early and connects nothing.
            view->dashboard = dashboard;
        });
}

void DashboardViewController::componentComplete()
{
    QQuickItem::componentComplete();
    const std::shared_ptr<Dashboard> owner = dashboard.lock();
    if (!owner)
        return;
    connect(owner->GetDashboardState().get(), &DashboardState::IsLoadingChanged, this,
            &DashboardViewController::OnStateIsLoadingChanged);
    // Found by object name, so the name in the QML and the one here must change together. Without
    // a match the view still follows the loading state, but room updates trigger no refetch.
    roomsController = findChild<DashboardRoomsController*>(QStringLiteral("dashboardRoomsController"));
    if (!roomsController)
        return;
    roomsController->SetMainWindow(mainWindow);
    // The dashboard is locked anew for each signal. Capturing owner instead would keep the
    // dashboard alive for as long as the connection exists.
    connect(roomsController, &DashboardRoomsController::RoomUpdated, this, [this] {
        if (const std::shared_ptr<Dashboard> owner = dashboard.lock())
            owner->GetDashboardState()->FetchDashboardData(true);
    });
}

void DashboardViewController::SetViewState(DashboardViewState value)
{
    if (value == viewState)
        return;
    viewState = value;
    Q_EMIT ViewStateChanged();
}

// Replaces whatever view state was set by hand. Unlike SetViewState, it emits even when the value
// stays the same.
void DashboardViewController::OnStateIsLoadingChanged(bool isLoading)
{
    viewState = isLoading ? DashboardViewState::Loading : DashboardViewState::Dashboard;
    Q_EMIT ViewStateChanged();
}

// The state belongs to the dashboard, so the pointer is good only while the dashboard holds it;
// null once the dashboard is gone.
DashboardState* DashboardViewController::GetDashboardState() const
{
    const std::shared_ptr<Dashboard> owner = dashboard.lock();
    return owner ? owner->GetDashboardState().get() : nullptr;
}

// Ends with a slash, so a path can be appended directly.
QString DashboardViewController::GetHostUrl() const
{
    // The host alone: a configured port is never part of the addresses handed to people.
    return QStringLiteral("https://") + QString::fromStdString(Halvoren::Backend::BackendAPIService::Instance()->GetHostname())
           + QStringLiteral("/");
}

void DashboardViewController::logOut()
{
    if (const std::shared_ptr<Dashboard> owner = dashboard.lock())
        owner->LogOut();
}

void DashboardViewController::openAbout()
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowAbout();
}

void DashboardViewController::openSettings()
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowSettings();
}

void DashboardViewController::goToDashboard()
{
    SetViewState(DashboardViewState::Dashboard);
}

void DashboardViewController::goToAccount()
{
    // Allows one popup at a time. The QPointer also turns null if the popup is destroyed
    // elsewhere, which lets it be opened again.
    if (accountPopup)
        return;
    const std::shared_ptr<MainWindowServices> window = mainWindow.lock();
    if (!window)
        return;
    accountPopup = AccountSettingsController::Create(window);
    if (!accountPopup)
        return;
    accountSettingsController = accountPopup->findChild<AccountSettingsController*>(QStringLiteral("accountSettingsController"));
    // The popup's own close signal leads to CloseAccountPopup, which drops the item and frees the
    // way for the next goToAccount.
    if (accountSettingsController)
        connect(accountSettingsController, &AccountSettingsController::onClosed, this, &DashboardViewController::CloseAccountPopup);
}

void DashboardViewController::CloseAccountPopup()
{
    GUI::DropItem(accountPopup);
    // Cleared by hand so that goToAccount can open a new popup at once, whether or not the old
    // item has been destroyed yet.
    accountPopup.clear();
}

void DashboardViewController::showAlerts()
{
    if (const std::shared_ptr<MainWindowServices> window = mainWindow.lock())
        window->OpenAlertsModal();
}

void DashboardViewController::showLiveChatModal()
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowSupportChat({}, {});
}

void DashboardViewController::showHelpCenterModal()
{
    DesktopServices::OpenSupportURL();
}

void DashboardViewController::joinRoomWithLink(const QString& roomLink)
{
    if (const std::shared_ptr<Dashboard> owner = dashboard.lock())
        owner->JoinRoomWithLink(roomLink.toStdString());
}

void DashboardViewController::joinRoomWithHash(const QString& roomHash)
{
    if (const std::shared_ptr<Dashboard> owner = dashboard.lock())
        owner->JoinRoomWithHash(roomHash.toStdString(), RoomMode::Conference);
}

void DashboardViewController::streamToPresenter()
{
    if (const std::shared_ptr<Dashboard> owner = dashboard.lock())
        owner->StreamToPresenter();
}
