#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"
#include "backend/model/PermissionsEntity.h"
#include "backend/model/RoomEntities.h"

// One room of the dashboard with the signed-in user's rights on it; filled once, never changed.
class DashboardRoomInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard state")
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString hash MEMBER hash CONSTANT)
    Q_PROPERTY(QString displayName MEMBER displayName CONSTANT)
    Q_PROPERTY(QString creatorDisplayName MEMBER creatorDisplayName CONSTANT)
    Q_PROPERTY(QString participantCount MEMBER participantCount CONSTANT)
    Q_PROPERTY(bool isPublic MEMBER isPublic CONSTANT)
    Q_PROPERTY(bool isSuites MEMBER isSuites CONSTANT)
    Q_PROPERTY(bool canInvite MEMBER canInvite CONSTANT)
    Q_PROPERTY(bool canDelete MEMBER canDelete CONSTANT)
    Q_PROPERTY(bool canUpdate MEMBER canUpdate CONSTANT)
    Q_PROPERTY(bool canSeeRecordings MEMBER canSeeRecordings CONSTANT)
    Q_PROPERTY(bool canAttachDevice MEMBER canAttachDevice CONSTANT)
public:
    QString id;
    QString hash;
    QString displayName;
    QString creatorDisplayName;
    QString participantCount;
    bool isPublic = false;
    bool isSuites = false;
    bool canInvite = false;
    bool canDelete = false;
    bool canUpdate = false;
    bool canSeeRecordings = false;
    bool canAttachDevice = false;

    bool SameAs(const DashboardRoomInfo& other) const;
};

// Most recently joined (else created) first, by the service's ISO time texts.
void SortRooms(std::vector<Halvoren::Backend::DashboardRoomEntity>& rooms);
QList<QSharedPointer<DashboardRoomInfo>> DeserializeRooms(const std::vector<Halvoren::Backend::DashboardRoomEntity>& rooms,
                                                          const Halvoren::Backend::PermissionsEntity& permissions);
// Each new row equal to a kept row of its room is replaced by the kept one, so that what shows the
// room (its tile) sees the same object and has nothing to redo.
void KeepUnchangedRows(const QList<QSharedPointer<DashboardRoomInfo>>& kept, QList<QSharedPointer<DashboardRoomInfo>>& next);

// The dashboard's data for the signed-in account: its rooms with the rights on each, its unused room
// credits, the account fields of the top bar and the admin-portal right. A fetch asks for rooms,
// rights and (not for guests) credits at once and applies them together; each applied fetch arms the
// next silent one. Only the newest fetch started is applied, so a slow older answer never brings back
// rooms a newer one dropped. GUI thread only: requests finish there and the state lives there.
class DashboardState : public QObject, public std::enable_shared_from_this<DashboardState> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dashboard")
    Q_PROPERTY(bool isLoading READ IsLoading NOTIFY IsLoadingChanged)
    Q_PROPERTY(QList<DashboardRoomInfo*> dashboardRooms READ GetDashboardRooms NOTIFY DashboardRoomsChanged)
    Q_PROPERTY(QVariantList unusedCredits READ GetUnusedCredits NOTIFY UnusedCreditsChanged)
    Q_PROPERTY(int unusedCreditsCount READ GetUnusedCreditsCount NOTIFY UnusedCreditsChanged)
    Q_PROPERTY(QString userDisplayName READ GetUserDisplayName NOTIFY AccountInfoChanged)
    Q_PROPERTY(QString userId READ GetUserId NOTIFY AccountInfoChanged)
    Q_PROPERTY(QString userEmail READ GetUserEmail NOTIFY AccountInfoChanged)
    Q_PROPERTY(bool isUserAuthVerified READ IsUserAuthVerified NOTIFY AccountInfoChanged)
    Q_PROPERTY(bool isUserGuest READ IsUserGuest NOTIFY AccountInfoChanged)
    Q_PROPERTY(bool didUserLogInWithSSO READ GetDidUserLogInWithSSO NOTIFY AccountInfoChanged)
    Q_PROPERTY(bool canViewAdminPortal READ GetCanViewAdminPortal NOTIFY CanViewAdminPortalChanged)
public:
    static constexpr std::chrono::milliseconds kRefreshInterval{10000};

    // Starts the first fetch, with the loading flag set.
    static std::shared_ptr<DashboardState> Create(const Halvoren::Backend::AccountInfoEntity& account);
    explicit DashboardState(const Halvoren::Backend::AccountInfoEntity& account);

    void FetchDashboardData(bool showLoading);
    // Tests shorten the pause between fetches.
    void SetRefreshInterval(std::chrono::milliseconds interval) { refreshInterval = interval; }

    bool IsLoading() const { return loading; }
    QList<DashboardRoomInfo*> GetDashboardRooms() const;
    const QList<QSharedPointer<DashboardRoomInfo>>& GetRows() const { return rows; }
    QVariantList GetUnusedCredits() const;
    const QList<QSharedPointer<Halvoren::Backend::CreditEntity>>& GetCredits() const { return credits; }
    int GetUnusedCreditsCount() const { return static_cast<int>(credits.size()); }
    QString GetUserDisplayName() const { return QString::fromStdString(account.displayName); }
    QString GetUserId() const { return QString::fromStdString(account.id); }
    QString GetUserEmail() const { return QString::fromStdString(account.email); }
    bool IsUserAuthVerified() const { return account.isUserAuthVerified; }
    bool IsUserGuest() const { return account.isUserGuest; }
    bool GetDidUserLogInWithSSO() const { return account.didUserLogInWithSSO; }
    bool GetCanViewAdminPortal() const { return canViewAdminPortal; }
    bool IsRefreshArmed() const { return refreshTimer.isActive(); }

Q_SIGNALS:
    // unanswered: the service gave no answer at all (it is gone or the network is), rather than an error.
    void ConnectionErrorEncountered(bool unanswered);
    // A rooms request that the service answered.
    void ServiceAnswered();
    void IsLoadingChanged(bool isLoading);
    void DashboardRoomsChanged();
    void UnusedCreditsChanged();
    void AccountInfoChanged();
    void CanViewAdminPortalChanged();

private:
    struct Replies;
    void SetLoading(bool value);
    void WatchDashboardRoomsFuture(const QFuture<std::vector<Halvoren::Backend::DashboardRoomEntity>>& rooms);
    void Apply(std::uint64_t fetch, const Replies& replies);
    void ApplyCredits(const std::vector<Halvoren::Backend::CreditEntity>& next);
    void OnAccountInfoChanged(const std::optional<Halvoren::Backend::AccountInfoEntity>& next);

    QTimer refreshTimer;
    std::chrono::milliseconds refreshInterval = kRefreshInterval;
    bool loading = false;
    QList<QSharedPointer<DashboardRoomInfo>> rows;
    Halvoren::Backend::AccountInfoEntity account;
    QList<QSharedPointer<Halvoren::Backend::CreditEntity>> credits;
    bool canViewAdminPortal = false;
    // The number of the newest fetch started; only its replies are applied.
    std::uint64_t latestFetch = 0;
};
