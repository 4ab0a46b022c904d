/*
 * Builds the dashboard's item in the main window's scene, handing it the account's name, and takes
 * the item out again on destruction.
 */
#include "Dashboard.h"

#include "HalvorenApp.h"
#include "QmlItems.h"
#include "windows/MainWindow/MainWindow.h"

void DashboardViewController::SetDisplayName(const QString& name)
{
    if (name == displayName)
        return;
    displayName = name;
    Q_EMIT displayNameChanged();
}

void DashboardViewController::openAbout()
{
    if (HalvorenApp* app = HalvorenApp::Instance())
        app->ShowAboutModal();
}

std::shared_ptr<Dashboard> Dashboard::Create(std::weak_ptr<MainWindow> window,
                                             const Halvoren::Backend::AccountInfoEntity& account)
{
    auto dashboard = std::make_shared<Dashboard>();
    dashboard->view = MainWindow::CreateInScene<DashboardViewController>(
        window, QStringLiteral("components/Dashboard/DashboardView.qml"), nullptr,
        [&](DashboardViewController* view) { view->SetDisplayName(QString::fromStdString(account.displayName)); });
    return dashboard;
}

Dashboard::~Dashboard()
{
    // The QPointer is null if the scene deleted the item first. Otherwise the item is hidden and
    // unparented at once, as deleteLater deletes it only when control is back in the event loop.
    if (view) {
        view->setVisible(false);
        view->setParentItem(nullptr);
        view->deleteLater();
    }
}
