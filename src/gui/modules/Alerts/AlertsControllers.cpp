/*
 * Shows the alerts service's data in QML: a count for the button and a list model for the popup.
 * Both read the service once on construction and then follow its AlertsUpdated signal. A dismissal
 * marks its row as loading, then replaces the list with the service's answer or puts the earlier
 * one back. Its failure passes through the model's dismissState to the modal controller, which
 * logs it and shows a toast.
 */
#include "AlertsControllers.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "backend/Exception.h"
#include "log/Logger.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

using Halvoren::Backend::AlertsService;
using Halvoren::Backend::AvailableAlerts;

namespace {

// Thrown as the exception's text in DismissAlert, which makes it the message dismissState reports.
const QString kDismissFailed = QStringLiteral("Failed to dismiss an alert.");

} // namespace

AlertsButtonController::AlertsButtonController(QQuickItem* parent)
    : QQuickItem(parent)
{
    const std::shared_ptr<AlertsService> alerts = AlertsService::Instance();
    activeAlertCount = alerts->GetActiveAlertsCount();
    // Reads the count afresh from the service instead of deriving it from the list the signal
    // carries.
    connect(alerts.get(), &AlertsService::AlertsUpdated, this, [this] { SetActiveAlertCount(AlertsService::Instance()->GetActiveAlertsCount()); });
}

void AlertsButtonController::SetActiveAlertCount(int count)
{
    if (count == activeAlertCount)
        return;
    activeAlertCount = count;
    Q_EMIT ActiveAlertCountChanged();
}

AlertsListModel::AlertsListModel(QObject* parent)
    : QAbstractListModel(parent)
    , dismissState(new LoadableState<AvailableAlerts>(this))
{
    const std::shared_ptr<AlertsService> alerts = AlertsService::Instance();
    connect(alerts.get(), &AlertsService::LoadingChanged, this, [this](bool loading) {
        alertsLoading = loading;
        Q_EMIT AlertsLoadingChanged();
    });
    connect(alerts.get(), &AlertsService::AlertsUpdated, this,
            [this](const AvailableAlerts& list) { SetAlertsList(list, QString()); });
    SetAlertsList(alerts->GetAvailableAlerts(), QString());
}

int AlertsListModel::rowCount(const QModelIndex&) const
{
    return int(rows.toList().size());
}

QVariant AlertsListModel::data(const QModelIndex& index, int role) const
{
    const QVariantList list = rows.toList();
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= list.size())
        return {};
    const QHash<int, QByteArray> names = roleNames();
    if (!names.contains(role))
        return {};
    // The role's name doubles as the key into the row's map, so the keys written in SetAlertsList
    // must match roleNames. WasReadRole, for example, looks up "wasRead" and comes back as a bool.
    const QVariant value = list.at(index.row()).toMap().value(QString::fromLatin1(names.value(role)));
    if (role == WasReadRole || role == IsLoadingRole)
        return value.toBool();
    return value.toString();
}

QHash<int, QByteArray> AlertsListModel::roleNames() const
{
    return {{IdRole, "id"}, {ContentRole, "content"}, {WasReadRole, "wasRead"}, {IsLoadingRole, "isLoading"}};
}

// Rebuilds all rows from the service's list. The row whose id equals loadingId is flagged as
// loading; callers with no dismissal under way pass an empty string.
void AlertsListModel::SetAlertsList(const AvailableAlerts& alerts, const QString& loadingId)
{
    QVariantList next;
    next.reserve(qsizetype(alerts.size()));
    for (const auto& [alert, dismissed] : alerts) {
        const QString id = QString::fromStdString(alert.id);
        next.append(QVariantMap{{QStringLiteral("id"), id},
                                {QStringLiteral("content"), QString::fromStdString(alert.message)},
                                {QStringLiteral("isLoading"), id == loadingId},
                                {QStringLiteral("wasRead"), dismissed}});
    }
    // The whole list is new: a reset, which also holds for an empty list (an insertion of no rows is
    // not one).
    beginResetModel();
    // Must stay between the begin and end calls, as views may read the model again as soon as the
    // reset ends.
    rows = next;
    endResetModel();
    Q_EMIT AlertsListChanged();
}

void AlertsListModel::DismissAlert(const QString& id)
{
    // Kept by value for the failure handler. Dismissing b out of a, b and c first shows all three
    // with b loading; on failure the same three return with none loading.
    const AvailableAlerts before = AlertsService::Instance()->GetAvailableAlerts();
    SetAlertsList(before, id);
    QPointer<AlertsListModel> self(this);
    // On the application: the model may go with its popup's scene before the answer.
    dismissState->PerformAction(AlertsService::Instance()
                                    ->DismissAlert(id.toStdString())
                                    .then(qApp,
                                          [self](const AvailableAlerts& result) {
                                              if (self)
                                                  self->SetAlertsList(result, QString());
                                              // Passed on unchanged because dismissState is a
                                              // LoadableState of this list type.
                                              return result;
                                          })
                                    .onFailed(qApp, [self, before]() -> AvailableAlerts {
                                        if (self)
                                            self->SetAlertsList(before, QString());
                                        // Returning a list here would turn the failure into a
                                        // success. Throwing keeps the future failed, so
                                        // dismissState gets an error, with the fixed text in place
                                        // of the original cause.
                                        throw Halvoren::Backend::Exception(kDismissFailed.toStdString(), std::string());
                                    }));
}

// The model is created without a QObject parent because the shared pointer owns it; a parent would
// delete it a second time.
AlertsModalController::AlertsModalController(QQuickItem* parent)
    : QQuickItem(parent)
    , model(std::make_shared<AlertsListModel>())
{
    connect(model->GetDismissState(), &LoadableStateBase::ErrorMessageChanged, this, &AlertsModalController::ShowError);
}

void AlertsModalController::dismissAlert(const QString& alertId)
{
    model->DismissAlert(alertId);
}

void AlertsModalController::ShowError(const QString& message)
{
    if (message.isEmpty())
        return;
    LOG(Halvoren::Logger::Error, "Alerts", "%s", qPrintable(message));
    // With the window gone, the log entry is the only trace of the failure.
    if (const auto window = mainWindow.lock())
        window->ShowToast({Toast::Type::Error, {}, message, false}, false);
}
