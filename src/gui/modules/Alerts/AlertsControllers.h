#pragma once

#include <QAbstractListModel>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "backend/AlertsService.h"
#include "modules/LoadableState/LoadableState.h"


class MainWindowServices;
// The alert icon's controller: the core's count of alerts not yet dismissed. GUI thread.
class AlertsButtonController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int activeAlertCount READ GetActiveAlertCount NOTIFY ActiveAlertCountChanged)
public:
    explicit AlertsButtonController(QQuickItem* parent = nullptr);

    int GetActiveAlertCount() const { return activeAlertCount; }
    void SetActiveAlertCount(int count);

Q_SIGNALS:
    void ActiveAlertCountChanged();

private:
    int activeAlertCount = 0;
};

// The alerts as rows ("id", "content", "wasRead", "isLoading"), following the core's list; at most one
// row, the latest one clicked, is loading while its dismissal runs. GUI thread.
class AlertsListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ GetAlertsLoading NOTIFY AlertsLoadingChanged)
    Q_PROPERTY(QVariant alertsList READ GetAlertsList NOTIFY AlertsListChanged)
    Q_PROPERTY(LoadableStateBase* alertsDismissState READ GetDismissState CONSTANT)
public:
    enum Role { IdRole = Qt::UserRole + 1, ContentRole, WasReadRole, IsLoadingRole };

    explicit AlertsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void SetAlertsList(const Halvoren::Backend::AvailableAlerts& alerts, const QString& loadingId);
    void DismissAlert(const QString& id);

    QVariant GetAlertsList() const { return rows; }
    bool GetAlertsLoading() const { return alertsLoading; }
    LoadableStateBase* GetDismissState() const { return dismissState; }

Q_SIGNALS:
    void AlertsLoadingChanged();
    void AlertsListChanged();

private:
    LoadableState<Halvoren::Backend::AvailableAlerts>* dismissState;
    QVariant rows = QVariantList();
    bool alertsLoading = false;
};

// The alerts list's controller: owns its model, dismisses and reports failed dismissals. GUI thread.
class AlertsModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AlertsListModel* itemsListModel READ GetItemsListModel CONSTANT)
public:
    explicit AlertsModalController(QQuickItem* parent = nullptr);

    AlertsListModel* GetItemsListModel() const { return model.get(); }
    Q_INVOKABLE void dismissAlert(const QString& alertId);
    // The window whose dialogs show the list: a failed dismissal is told there.
    void SetMainWindow(std::weak_ptr<MainWindowServices> window) { mainWindow = std::move(window); }

private:
    void ShowError(const QString& message);

    std::shared_ptr<AlertsListModel> model;
    std::weak_ptr<MainWindowServices> mainWindow;
};
