#pragma once

#include <memory>
#include <string>

#include <QFuture>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/Room/RoomParts.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
class LiveSession;
class LobbyTopBarController;
class RoomInformation;
class MainWindowServices;
class RoomAccess;

// The screen between room access and the live room: the room's name and head count, the device choice
// with the camera preview, and the way in. In a locked room whose rights do not let the user join, the
// way in asks the host over the moderation service and waits for the answer. It also carries the
// loading screen while the room connects and the screen of a refusal. GUI thread only: every room
// value is read through the live room's parts, locked for each call; the parts' and the moderation
// service's signals arrive on the GUI thread.
class LobbyController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int participantsNumber READ GetParticipantsNumber NOTIFY LobbyParticipantCountChanged)
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString roomLink READ GetRoomLink NOTIFY RoomLinkChanged)
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(bool roomLocked READ IsRoomLocked NOTIFY IsRoomLockedChanged)
    Q_PROPERTY(bool waitingForAccess READ IsWaitingForAccess NOTIFY IsWaitingForAccessChanged)
    Q_PROPERTY(int roomMode READ GetRoomModeValue WRITE SetRoomModeValue NOTIFY RoomModeChanged)
    Q_PROPERTY(ViewState viewState READ GetViewState WRITE SetViewState NOTIFY ViewStateChanged)
    Q_PROPERTY(bool initialized READ IsInitialized NOTIFY IsInitializedChanged)
    Q_PROPERTY(MainDeviceSettingsController* deviceSettings READ GetMainDeviceSettingsController CONSTANT)
    // Why the room could not be started; empty while it starts or runs.
    Q_PROPERTY(QString startError READ GetStartError NOTIFY StartErrorChanged)
public:
    // The values of the document's enum ViewState.
    enum class ViewState : int { Lobby = 0, AccessDenied = 1, LoadingRoom = 2 };
    Q_ENUM(ViewState)

    explicit LobbyController(QQuickItem* parent = nullptr);
    ~LobbyController() override;

    static LobbyController* Create(const std::weak_ptr<MainWindowServices>& window);
    // Binds the lobby to the window's live room, its camera preview and its top bar; a second call
    // replaces the connections instead of doubling them.
    void Init();
    // The room's start: a failure is shown with the way back instead of a wait without end.
    void FollowStart(const QFuture<void>& start);

    MainDeviceSettingsController* GetMainDeviceSettingsController() const;
    QString GetRoomName() const;
    QString GetRoomLink() const;
    RoomAccess* GetRoomAccess() const;
    bool IsRoomLocked() const;
    int GetParticipantsNumber() const;
    int GetRoomModeValue() const;
    void SetRoomModeValue(int mode);
    bool IsInitialized() const { return initialized; }
    ViewState GetViewState() const { return viewState; }
    void SetViewState(ViewState state);
    bool IsWaitingForAccess() const { return waitingForAccess; }
    QString GetStartError() const { return startError; }

    Q_INVOKABLE void requestEnterRoom();
    Q_INVOKABLE void backToDashboard();
    void EnterRoom();

Q_SIGNALS:
    void IsInitializedChanged();
    void ViewStateChanged();
    void RoomModeChanged();
    void RoomNameChanged();
    void RoomAccessChanged();
    void RoomLinkChanged();
    void IsRoomLockedChanged();
    void LobbyParticipantCountChanged();
    void IsWaitingForAccessChanged();
    void StartErrorChanged();

public Q_SLOTS:
    void OnParticipantApproved(const std::string& profileId);
    void OnParticipantDenied(const std::string& profileId);
    void OnIsRoomLockedChange();
    void OnRoomUpdated();

private Q_SLOTS:
    void OnRoomModeChanged();
    void OnRoomReadyChanged();

private:
    void SetWaitingForAccess(bool waiting);
    void DisconnectModeration(const RoomParts& room);
    // The room when the moderator's answer about profileId is the one this wait is for (its signals are let
    // go then); null for any other answer. A room already gone ends the wait.
    RoomParts RoomAnsweringThisWait(const std::string& profileId);
    void ShowStartError(const QString& description);

    bool initialized = false;
    std::weak_ptr<MainWindowServices> mainWindow;
    // The live room's parts, its session included.
    WeakRoomParts parts;
    QPointer<LobbyTopBarController> topBar;
    ViewState viewState = ViewState::Lobby;
    bool waitingForAccess = false;
    QString startError;
};

// The lobby's top bar: the product's logo (back to the dashboard), the help menu and the signed-in
// user's name with the account's details. GUI thread only.
class LobbyTopBarController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userDisplayName READ GetUserDisplayName NOTIFY UserDisplayNameChanged)
    Q_PROPERTY(QString userEmail READ GetUserEmail NOTIFY UserEmailChanged)
    Q_PROPERTY(QString userId READ GetUserId NOTIFY UserIdChanged)
    Q_PROPERTY(QString userAuthType READ GetUserAuthType NOTIFY UserAuthTypeChanged)
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString roomId READ GetRoomId NOTIFY RoomIdChanged)
public:
    explicit LobbyTopBarController(QQuickItem* parent = nullptr) : QQuickItem(parent) {}
    ~LobbyTopBarController() override;

    void SetMainWindow(std::weak_ptr<MainWindowServices> window) { mainWindow = std::move(window); }
    void SetLiveRoom(std::weak_ptr<LiveSession> room);

    QString GetUserDisplayName() const;
    QString GetUserEmail() const;
    QString GetUserId() const;
    QString GetUserAuthType() const;
    QString GetRoomName() const;
    QString GetRoomId() const;

    Q_INVOKABLE void backToDashboard();
    Q_INVOKABLE void showLiveChatModal();
    Q_INVOKABLE void showHelpCenterModal();

Q_SIGNALS:
    void RoomNameChanged();
    void UserDisplayNameChanged();
    void UserEmailChanged();
    void UserIdChanged();
    void UserAuthTypeChanged();
    void RoomIdChanged();

private:
    std::weak_ptr<LiveSession> liveRoom;
    std::weak_ptr<RoomInformation> information;
    std::weak_ptr<MainWindowServices> mainWindow;
};
