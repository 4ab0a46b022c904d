/*
 * Polls the backend for alerts and merges each successful answer into a set that only grows;
 * dismissals live in a second set of ids. Both paths end in SetAlertsList, which rebuilds the
 * published list from those two sets. No repeating timer drives the polling: a completed fetch
 * arms a single shot for the next one, so a slow answer delays the cycle instead of overlapping
 * it.
 */
#include "backend/AlertsService.h"

#include <QPromise>

#include <algorithm>
#include <optional>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "backend/ServiceInstance.h"

namespace Halvoren::Backend {

namespace {

constexpr int kRefreshIntervalMs = 30000;

} // namespace

AlertsService::AlertsService()
{
    static const int registered = qRegisterMetaType<AvailableAlerts>();
    (void)registered;
    // As a child the timer follows this object if it moves to another thread. Being a member, it
    // is destroyed before the QObject base and leaves the child list by itself, so it is not
    // deleted twice.
    refreshTimer_.setParent(this);
    refreshTimer_.setObjectName(QStringLiteral("alertsRefresh"));
}

AlertsService::~AlertsService() = default;

std::shared_ptr<AlertsService> AlertsService::Instance()
{
    return ServiceInstance<AlertsService>();
}

void AlertsService::StartAlertsFetching()
{
    // Dropping the old connection first keeps a second start from connecting twice, which would
    // fetch twice per timeout.
    refreshTimer_.disconnect(this);
    refreshTimer_.stop();
    connect(&refreshTimer_, &QTimer::timeout, this, &AlertsService::FetchActiveAlerts);
    FetchActiveAlerts();
}

void AlertsService::StopAlertsFetching()
{
    // A fetch still in flight will arm the timer again when it completes; with the connection
    // gone, that timeout starts nothing.
    refreshTimer_.disconnect(this);
    refreshTimer_.stop();
}

void AlertsService::FetchActiveAlerts()
{
    Q_EMIT LoadingChanged(true);
    // Whatever the outcome, the service's own thread merges (on success) and re-arms the timer.
    BackendAPIService::Instance()->GetActiveAlerts().then(
        QtFuture::Launch::Sync, [raw = this, weak = weak_from_this()](QFuture<std::vector<AlertEntity>> done) {
            if (weak.expired())
                return;
            std::optional<std::vector<AlertEntity>> received;
            try {
                done.waitForFinished();
                // Waiting does not throw for a canceled future, and such a future has no result to
                // read.
                if (!done.isCanceled())
                    received = done.result();
            } catch (...) {
                // A failed fetch keeps the list; the next try follows the timer.
            }
            QMetaObject::invokeMethod(
                raw,
                [raw, weak, received = std::move(received)] {
                    if (weak.expired())
                        return;
                    if (received)
                        raw->SetAlertsList(*received);
                    raw->RestartRefreshTimer();
                },
                Qt::AutoConnection);
        });
}

void AlertsService::RestartRefreshTimer()
{
    // The interval counts from completion: a fetch that takes 5 s is followed by the next one 35 s
    // after it began.
    refreshTimer_.stop();
    refreshTimer_.setSingleShot(true);
    refreshTimer_.start(kRefreshIntervalMs);
    Q_EMIT LoadingChanged(false);
}

void AlertsService::SetAlertsList(const std::vector<AlertEntity>& received)
{
    // An alert keeps the form it was first received in.
    for (const AlertEntity& alert : received)
        knownAlerts_.insert(alert);
    // The order follows the hash set, so it is unspecified and may change as alerts are added.
    alerts_.clear();
    for (const AlertEntity& alert : knownAlerts_)
        alerts_.emplace_back(alert, dismissedIds_.count(alert.id) > 0);
    Q_EMIT AlertsUpdated(alerts_);
}

QFuture<AvailableAlerts> AlertsService::DismissAlert(const std::string& alertId)
{
    // Hash and equality look at the id alone, so a probe with only its id filled in finds the
    // stored alert.
    AlertEntity probe;
    probe.id = alertId;
    const auto known = knownAlerts_.find(probe);
    if (known == knownAlerts_.end())
        return QtFuture::makeExceptionalFuture<AvailableAlerts>(Exception("Failed to dismiss an alert.", ""));
    const AlertEntity alert = *known;
    auto result = std::make_shared<QPromise<AvailableAlerts>>();
    auto future = result->future();
    result->start();
    BackendAPIService::Instance()->DismissAlert(alertId).then(
        QtFuture::Launch::Sync, [raw = this, weak = weak_from_this(), alert, result](QFuture<void> done) {
            try {
                done.waitForFinished();
            } catch (...) {
                result->setException(std::current_exception());
                result->finish();
                return;
            }
            if (done.isCanceled() || weak.expired()) {
                result->future().cancel();
                result->finish();
                return;
            }
            // The update and the result run on the service's thread; the promise is shared, so the
            // update never writes into a step that has already returned.
            QMetaObject::invokeMethod(
                raw,
                [raw, weak, alert, result] {
                    if (weak.expired()) {
                        result->future().cancel();
                        result->finish();
                        return;
                    }
                    raw->dismissedIds_.insert(alert.id);
                    // The alert is already known, so the insert changes nothing; the call serves
                    // to rebuild the list with the new flag and announce it.
                    raw->SetAlertsList({alert});
                    result->addResult(raw->alerts_);
                    result->finish();
                },
                Qt::AutoConnection);
        });
    return future;
}

int AlertsService::GetActiveAlertsCount() const
{
    // Only ids of known alerts are dismissed, and a repeated dismissal counts once: 5 known and 2
    // dismissed give 3.
    return std::max(0, int(knownAlerts_.size()) - int(dismissedIds_.size()));
}

} // namespace Halvoren::Backend
