/*
 * Fetches the dashboard's rooms, rights and credits together and publishes them as lists for QML.
 * FetchDashboardData numbers each fetch and joins its requests; once all have finished, Apply
 * checks the number, arms the single-shot refresh timer, turns the replies into sorted rows and
 * emits the change signals. Rows equal to earlier ones are swapped for the earlier objects, so
 * their identity survives a refetch. The rooms request is also watched on its own, to report
 * whether the service answered. A state must be owned by a shared_ptr, because the joined
 * continuation reaches it through a weak reference.
 */
#include "DashboardState.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QVariantMap>
#include <QtCore/qfuture.h>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"

using Halvoren::Backend::BackendPermission;
using Halvoren::Backend::CreditEntity;
using Halvoren::Backend::DashboardRoomEntity;
using Halvoren::Backend::PermissionsEntity;

namespace {

// A room without a join time is ranked by its creation time. The reference points into the room,
// so it must not outlive it.
const std::string& SortKey(const DashboardRoomEntity& room)
{
    return room.joinedAt.empty() ? room.createdAt : room.joinedAt;
}

// The result of a finished request, or nothing when it failed.
template <typename T>
std::optional<T> ResultOf(QFuture<T> future)
{
    try {
        // A cancelled or empty future has no result to read, and result() rethrows a stored
        // exception. Callers learn only that the request failed; the reason is reported by
        // WatchDashboardRoomsFuture.
        if (future.isCanceled() || future.resultCount() == 0)
            return std::nullopt;
        return future.result();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

void SortRooms(std::vector<DashboardRoomEntity>& rooms)
{
    // The times are compared as text, which follows time order as long as they share one format. A
    // room created on Friday and never joined comes before one last joined on Thursday.
    std::sort(rooms.begin(), rooms.end(),
              [](const DashboardRoomEntity& a, const DashboardRoomEntity& b) { return SortKey(a) > SortKey(b); });
}

// Works on a sorted copy and makes a new object for each room, even for one already shown. Apply
// therefore passes the result through KeepUnchangedRows before publishing it.
QList<QSharedPointer<DashboardRoomInfo>> DeserializeRooms(const std::vector<DashboardRoomEntity>& rooms,
                                                          const PermissionsEntity& permissions)
{
    std::vector<DashboardRoomEntity> sorted = rooms;
    SortRooms(sorted);
    QList<QSharedPointer<DashboardRoomInfo>> result;
    result.reserve(static_cast<qsizetype>(sorted.size()));
    for (const DashboardRoomEntity& room : sorted) {
        auto row = QSharedPointer<DashboardRoomInfo>::create();
        row->id = QString::fromStdString(room.id);
        row->hash = QString::fromStdString(room.hash);
        row->displayName = QString::fromStdString(room.displayName);
        row->creatorDisplayName = QString::fromStdString(room.creatorDisplayName);
        row->participantCount = QString::fromStdString(room.participantCount);
        row->isPublic = room.isPublic;
        row->isSuites = room.isSuites;
        // A right granted for all rooms counts for that right only.
        row->canInvite = permissions.HasPermissionForRoom(room.id, BackendPermission::InviteCreate);
        row->canDelete = permissions.HasPermissionForRoom(room.id, BackendPermission::RoomDelete);
        row->canUpdate = permissions.HasPermissionForRoom(room.id, BackendPermission::RoomUpdate);
        row->canSeeRecordings = permissions.HasPermissionForRoom(room.id, BackendPermission::SessionWatch);
        row->canAttachDevice = permissions.HasPermissionForRoom(room.id, BackendPermission::DeviceAttach);
        result.append(row);
    }
    return result;
}

// The rights count too: canInvite going from false to true is enough to make a row differ. A field
// added to the class has to be added here, or a change in that field alone would leave the old row
// in place.
bool DashboardRoomInfo::SameAs(const DashboardRoomInfo& other) const
{
    return id == other.id && hash == other.hash && displayName == other.displayName
        && creatorDisplayName == other.creatorDisplayName && participantCount == other.participantCount
        && isPublic == other.isPublic && isSuites == other.isSuites && canInvite == other.canInvite
        && canDelete == other.canDelete && canUpdate == other.canUpdate && canSeeRecordings == other.canSeeRecordings
        && canAttachDevice == other.canAttachDevice;
}

void KeepUnchangedRows(const QList<QSharedPointer<DashboardRoomInfo>>& kept, QList<QSharedPointer<DashboardRoomInfo>>& next)
{
    QHash<QString, QSharedPointer<DashboardRoomInfo>> byId;
    for (const QSharedPointer<DashboardRoomInfo>& row : kept) {
        // Null rows are skipped, and of several kept rows with one id the first is used.
        if (row && !byId.contains(row->id))
            byId.insert(row->id, row);
    }
    for (QSharedPointer<DashboardRoomInfo>& row : next) {
        const auto found = byId.constFind(row->id);
        // Only the pointer is swapped, so the order of the new list stands. With A and B kept and
        // a new list of B, A, C in which A has another participantCount, the result is the old B,
        // the new A and the new C.
        if (found != byId.constEnd() && (*found)->SameAs(*row))
            row = *found;
    }
}

// The futures of one fetch, captured together by its continuation so that Apply never mixes
// replies of different fetches. For a guest, credits stays a default-made future that is neither
// joined nor read.
struct DashboardState::Replies {
    QFuture<std::vector<DashboardRoomEntity>> rooms;
    QFuture<PermissionsEntity> permissions;
    QFuture<std::vector<CreditEntity>> credits;
};

std::shared_ptr<DashboardState> DashboardState::Create(const Halvoren::Backend::AccountInfoEntity& account)
{
    LOG(Halvoren::Logger::Debug, "Dashboard", "Creating dashboard state");
    // The shared_ptr has to exist before the first fetch: in the constructor weak_from_this would
    // still be empty, and the replies would find no state to apply to.
    auto state = std::make_shared<DashboardState>(account);
    state->FetchDashboardData(true);
    return state;
}

DashboardState::DashboardState(const Halvoren::Backend::AccountInfoEntity& account)
    : account(account)
{
    // Single shot, because Apply arms it again. A repeating timer could start a new fetch before a
    // slow one had finished, and each would outdate the one before.
    refreshTimer.setSingleShot(true);
    connect(&refreshTimer, &QTimer::timeout, this, [this] { FetchDashboardData(false); });
    connect(Halvoren::Backend::AccountService::Instance().get(), &Halvoren::Backend::AccountService::AccountInfoChanged,
            this, &DashboardState::OnAccountInfoChanged);
}

void DashboardState::FetchDashboardData(bool showLoading)
{
    const auto api = Halvoren::Backend::BackendAPIService::Instance();
    // A guest has no credits to ask for.
    Replies replies{api->GetDashboardRooms(), api->GetPermissions(), {}};
    if (!account.isUserGuest)
        replies.credits = api->GetUnusedCredits();
    SetLoading(showLoading);
    // Watched for every fetch, so even one that is later dropped as outdated still tells whether
    // the service answered.
    WatchDashboardRoomsFuture(replies.rooms);
    // If fetch 4 starts while 3 is still pending, latestFetch is 4: Apply returns early for 3 and
    // writes only the replies of 4, whichever finishes first.
    const std::uint64_t fetch = ++latestFetch;
    std::weak_ptr<DashboardState> weak = weak_from_this();
    // On the application, not the state: Qt 6.4 runs a continuation whose context went first into an
    // assertion (debug) or leaves its future unfinished; the weak reference finds the state gone.
    const auto apply = [weak, fetch, replies](auto) {
        if (const std::shared_ptr<DashboardState> state = weak.lock())
            state->Apply(fetch, replies);
    };
    // Only requests are joined. Qt 6.4 keeps a continuation that ran in its future until the promise
    // behind it goes, and the join's result holds the futures joined: a ready future made without a
    // promise (a guest's empty credits) closed a cycle that was never freed.
    if (account.isUserGuest)
        QtFuture::whenAll(replies.rooms, replies.permissions).then(QCoreApplication::instance(), apply);
    else
        QtFuture::whenAll(replies.rooms, replies.permissions, replies.credits).then(QCoreApplication::instance(), apply);
}

// Checks every needed reply before changing any data, so a failed request leaves the earlier rows,
// credits and admin right as they were and only ends the loading state.
void DashboardState::Apply(std::uint64_t fetch, const Replies& replies)
{
    // A newer fetch is under way: its replies decide, and it arms the next refresh.
    if (fetch != latestFetch) {
        LOG(Halvoren::Logger::Debug, "Dashboard", "Dropped the replies of an older fetch");
        return;
    }
    LOG(Halvoren::Logger::Debug, "Dashboard", "Fetched dashboard data");
    // Armed before the replies are checked, so that a failed fetch is followed by another one too,
    // after 10 seconds by default.
    refreshTimer.stop();
    refreshTimer.start(refreshInterval);

    const std::optional<std::vector<DashboardRoomEntity>> rooms = ResultOf(replies.rooms);
    if (!rooms) {
        LOG(Halvoren::Logger::Error, "Dashboard", "Error fetching dashboard data");
        SetLoading(false);
        return;
    }
    const std::optional<PermissionsEntity> permissions = ResultOf(replies.permissions);
    if (!permissions) {
        LOG(Halvoren::Logger::Error, "Dashboard", "Error fetching user permissions");
        SetLoading(false);
        return;
    }
    // Stays empty for a guest, which makes ApplyCredits clear any credits held from before.
    std::vector<CreditEntity> nextCredits;
    if (!account.isUserGuest) {
        std::optional<std::vector<CreditEntity>> fetched = ResultOf(replies.credits);
        if (!fetched) {
            LOG(Halvoren::Logger::Error, "Dashboard", "Error fetching unused credits");
            SetLoading(false);
            return;
        }
        nextCredits = std::move(*fetched);
    }
    ApplyCredits(nextCredits);

    QList<QSharedPointer<DashboardRoomInfo>> nextRows = DeserializeRooms(*rooms, *permissions);
    // Must run while rows still holds the previous list, since that is where the reusable objects
    // come from.
    KeepUnchangedRows(rows, nextRows);
    // Announced on every fetch all the same: the list is new, whatever it holds.
    if (!(rows.isEmpty() && nextRows.isEmpty())) {
        // The rows let go live until the grid has taken the new ones, so that no tile meets a row gone.
        const QList<QSharedPointer<DashboardRoomInfo>> previous = std::exchange(rows, std::move(nextRows));
        Q_EMIT DashboardRoomsChanged();
    }
    if (permissions->canViewAdminPortal != canViewAdminPortal) {
        canViewAdminPortal = permissions->canViewAdminPortal;
        Q_EMIT CanViewAdminPortalChanged();
    }
    // Comes last, so that whoever reacts to the end of loading already finds the new rows, credits
    // and admin right.
    SetLoading(false);
}

void DashboardState::ApplyCredits(const std::vector<CreditEntity>& next)
{
    // With both end iterators given, lists of different length are unequal: 2 kept credits against
    // 3 fetched count as a change. So does the same set in another order.
    const bool same = std::equal(credits.begin(), credits.end(), next.begin(), next.end(),
                                 [](const QSharedPointer<CreditEntity>& kept, const CreditEntity& fetched) {
                                     return kept && *kept == fetched;
                                 });
    if (same)
        return;
    QList<QSharedPointer<CreditEntity>> copies;
    for (const CreditEntity& credit : next)
        copies.append(QSharedPointer<CreditEntity>::create(credit));
    credits = std::move(copies);
    Q_EMIT UnusedCreditsChanged();
}

// Reports how the rooms request went, which Apply cannot do because ResultOf discards the
// exception. An HTTP exception becomes ConnectionErrorEncountered; other exceptions are only
// logged.
void DashboardState::WatchDashboardRoomsFuture(const QFuture<std::vector<DashboardRoomEntity>>& rooms)
{
    auto* watcher = new QFutureWatcher<std::vector<DashboardRoomEntity>>();
    connect(watcher, &QFutureWatcherBase::canceled, watcher, &QObject::deleteLater);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        try {
            QFuture<std::vector<DashboardRoomEntity>> future = watcher->future();
            // Rethrows the request's exception. It has to come before the isCanceled check,
            // because a future that failed also counts as cancelled and its error would be passed
            // over in silence.
            future.waitForFinished();
            if (!future.isCanceled() && future.resultCount() > 0) {
                (void)future.result();
                Q_EMIT ServiceAnswered();
            }
        } catch (const Halvoren::HTTP::Exception& error) {
            Q_EMIT ConnectionErrorEncountered(error.Unanswered());
        } catch (const std::exception& error) {
            LOG(Halvoren::Logger::Error, "Dashboard", "Dashboard rooms request: unknown exception: %s", error.what());
        } catch (...) {
            LOG(Halvoren::Logger::Error, "Dashboard", "Dashboard rooms request: unknown exception: %s", "unknown");
        }
        watcher->deleteLater();
    });
    // A watcher whose state went first is deleted with the state's connection gone: tie it to the state.
    connect(this, &QObject::destroyed, watcher, &QObject::deleteLater);
    // Set after the connections are made, so that no signal is missed when the request has already
    // finished.
    watcher->setFuture(rooms);
}

void DashboardState::SetLoading(bool value)
{
    // A silent refresh passes false both at its start and at its end, so with loading already
    // false it emits nothing and the view does not flicker.
    if (value == loading)
        return;
    loading = value;
    Q_EMIT IsLoadingChanged(value);
}

// The pointers remain owned by rows. A row dropped by a fetch lives until the direct handlers of
// DashboardRoomsChanged have returned, so callers must read the list again on that signal and not
// keep old pointers.
QList<DashboardRoomInfo*> DashboardState::GetDashboardRooms() const
{
    QList<DashboardRoomInfo*> result;
    result.reserve(rows.size());
    for (const QSharedPointer<DashboardRoomInfo>& row : rows) {
        if (row)
            result.append(row.data());
    }
    return result;
}

QVariantList DashboardState::GetUnusedCredits() const
{
    QVariantList result;
    for (const QSharedPointer<CreditEntity>& credit : credits) {
        if (!credit)
            continue;
        // Copied into plain maps, so what a script holds does not depend on the credit object's
        // lifetime.
        result.append(QVariantMap{{"id", QString::fromStdString(credit->id)},
                                  {"customerId", QString::fromStdString(credit->customerId)},
                                  {"companyName", QString::fromStdString(credit->companyName)}});
    }
    return result;
}

void DashboardState::OnAccountInfoChanged(const std::optional<Halvoren::Backend::AccountInfoEntity>& next)
{
    // Without an account the last known one stays, and the top bar keeps its texts. A new account
    // starts no fetch by itself; the next one uses it.
    if (!next)
        return;
    account = *next;
    Q_EMIT AccountInfoChanged();
}
