#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QTimer>

#include "backend/model/AccountEntities.h"

namespace Halvoren::Backend {

struct AlertIdHash {
    size_t operator()(const AlertEntity& alert) const { return std::hash<std::string>()(alert.id); }
};
struct AlertIdEqual {
    bool operator()(const AlertEntity& a, const AlertEntity& b) const { return a.id == b.id; }
};

// Every alert received, each with whether the user dismissed it.
using AvailableAlerts = std::vector<std::pair<AlertEntity, bool>>;

// The service's alerts for this process: fetched when the main window starts, again 30 s after each
// fetch completes, kept for the whole run (an alert the service stops sending stays, as first
// received) and dismissed one by one.
// Thread: made, used and destroyed on the main thread; request completions hand over to it before
// they touch the sets or the list.
class AlertsService : public QObject, public std::enable_shared_from_this<AlertsService> {
    Q_OBJECT
public:
    AlertsService();
    ~AlertsService() override;

    static std::shared_ptr<AlertsService> Instance();

    void StartAlertsFetching();
    void StopAlertsFetching();
    // Fails at once for an alert never received; otherwise yields the list once it shows the dismissal.
    QFuture<AvailableAlerts> DismissAlert(const std::string& alertId);

    AvailableAlerts GetAvailableAlerts() const { return alerts_; }
    int GetActiveAlertsCount() const;

Q_SIGNALS:
    void AlertsUpdated(const Halvoren::Backend::AvailableAlerts& alerts);
    void LoadingChanged(bool isLoading);

private:
    void FetchActiveAlerts();
    void RestartRefreshTimer();
    void SetAlertsList(const std::vector<AlertEntity>& received);

    QTimer refreshTimer_;
    AvailableAlerts alerts_;
    std::unordered_set<AlertEntity, AlertIdHash, AlertIdEqual> knownAlerts_;
    std::unordered_set<std::string> dismissedIds_;
};

} // namespace Halvoren::Backend

Q_DECLARE_METATYPE(Halvoren::Backend::AvailableAlerts)
