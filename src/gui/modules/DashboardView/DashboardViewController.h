/*
 * Declares the dashboard screen's QML-facing item and its view state. QML reads properties and
 * calls the invokable methods, while C++ obtains the item through Create and lets
 * componentComplete finish the wiring. The getters that reach the dashboard can give null, since
 * the item does not keep it alive.
 */
#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "DashboardRoomsController.h"

class AccountSettingsController;
class Dashboard;
class DashboardState;
class MainWindowServices;

// QML sees these values as plain numbers through viewState, so renumbering them changes what it
// reads and writes.
enum class DashboardViewState : int { Loading = 0, Dashboard = 1 };

// The dashboard screen's root item (DashboardView.qml): shows the loading view while the dashboard
// data is fetched, then the top bar and the room grid; offers the screen's navigation, which goes
// through the dashboard (screen changes) or straight to the window. Holds the dashboard and the window
// weakly. GUI thread only.
class DashboardViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int viewState READ GetViewStateValue WRITE SetViewStateValue NOTIFY ViewStateChanged)
    Q_PROPERTY(DashboardState* dashboardState READ GetDashboardState CONSTANT)
    Q_PROPERTY(QString hostUrl READ GetHostUrl CONSTANT)
    Q_PROPERTY(bool presenterEnabled READ IsPresenterEnabled CONSTANT)
    Q_PROPERTY(bool settingsEnabled READ IsSettingsEnabled CONSTANT)
public:
    static DashboardViewController* Create(std::weak_ptr<MainWindowServices> mainWindow, std::weak_ptr<Dashboard> dashboard);

    DashboardViewState GetViewState() const { return viewState; }
    void SetViewState(DashboardViewState value);
    DashboardState* GetDashboardState() const;
    QString GetHostUrl() const;
    // Constant for the item's whole life, as its CONSTANT property requires: QML gets no signal to
    // read it again.
    bool IsPresenterEnabled() const { return false; }
    bool IsSettingsEnabled() const { return false; }
    // The result may be null, and holding on to it keeps the dashboard alive.
    std::shared_ptr<Dashboard> GetDashboard() const { return dashboard.lock(); }
    DashboardRoomsController* GetRoomsController() const { return roomsController; }
    QQuickItem* GetAccountPopup() const { return accountPopup; }

    Q_INVOKABLE void logOut();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void goToDashboard();
    Q_INVOKABLE void goToAccount();
    Q_INVOKABLE void showAlerts();
    Q_INVOKABLE void showLiveChatModal();
    Q_INVOKABLE void showHelpCenterModal();
    Q_INVOKABLE void joinRoomWithLink(const QString& roomLink);
    Q_INVOKABLE void joinRoomWithHash(const QString& roomHash);
    Q_INVOKABLE void streamToPresenter();

Q_SIGNALS:
    void ViewStateChanged();

public Q_SLOTS:
    void OnStateIsLoadingChanged(bool isLoading);

protected:
    void componentComplete() override;

private:
    int GetViewStateValue() const { return static_cast<int>(viewState); }
    // Nothing checks the range, so QML has to write 0 or 1.
    void SetViewStateValue(int value) { SetViewState(static_cast<DashboardViewState>(value)); }
    void CloseAccountPopup();

    std::weak_ptr<MainWindowServices> mainWindow;
    std::weak_ptr<Dashboard> dashboard;
    DashboardViewState viewState = DashboardViewState::Loading;
    // The items behind these three pointers can be destroyed without this class taking part;
    // QPointer then turns null instead of dangling. A set accountPopup also serves as the mark
    // that the account popup is open.
    QPointer<DashboardRoomsController> roomsController;
    QPointer<QQuickItem> accountPopup;
    QPointer<AccountSettingsController> accountSettingsController;
};
