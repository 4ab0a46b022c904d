#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/Room/HeldRoomAccess.h"
#include "modules/Room/RoomParts.h"

class ConnectivityPanelController;
class LiveSession;
class RoomDialogs;
class MainWindowServices;
class RoomAccess;
class StreamItem;

// The item behind the live room's top bar: the room's name, owner, participants and lock, the
// signed-in user, the recording's state and clock, and the room's two links and popups. The
// single-use link is put on the clipboard, and said to be, only once the service has made and
// activated it; a failure leaves the clipboard as it was. Its connection menu's statistics follow
// the stream it is given. GUI thread only.
class TopMenuController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userId READ GetUserId NOTIFY UserIdChanged)
    Q_PROPERTY(QString userDisplayName READ GetUserDisplayName NOTIFY UserDisplayNameChanged)
    Q_PROPERTY(QString userEmail READ GetUserEmail NOTIFY UserEmailChanged)
    Q_PROPERTY(QString userDeviceId READ GetUserId NOTIFY UserDeviceIdChanged)
    Q_PROPERTY(QString userAuthType READ GetUserAuthType NOTIFY UserAuthTypeChanged)
    Q_PROPERTY(QString roomId READ GetRoomId NOTIFY RoomIdChanged)
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(QString roomOwner READ GetRoomOwner NOTIFY RoomOwnerChanged)
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomAccessChanged)
    Q_PROPERTY(bool isRoomLocked READ IsRoomLocked NOTIFY IsRoomLockedChanged)
    Q_PROPERTY(bool isSpecialInviteAvailable READ IsSpecialInviteAvailable NOTIFY IsSpecialInviteAvailableChanged)
    Q_PROPERTY(int roomMode READ GetRoomMode NOTIFY RoomModeChanged)
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY ParticipantListChanged)
    Q_PROPERTY(StreamItem* stream READ GetStreamItem NOTIFY StreamChanged)
    Q_PROPERTY(QString streamId READ GetStreamId NOTIFY StreamIdChanged)
    Q_PROPERTY(bool canRecord READ CanRecord NOTIFY CanRecordChanged)
    Q_PROPERTY(bool canStartRecording READ CanStartRecording NOTIFY RecordingStatusChanged)
    Q_PROPERTY(bool isRecordingLoading READ IsRecordingLoading NOTIFY RecordingStatusChanged)
    Q_PROPERTY(bool isRecording READ IsRecording NOTIFY RecordingStatusChanged)
    Q_PROPERTY(int recordingTime READ GetRecordingTime NOTIFY RecordingTimeChanged)
    Q_PROPERTY(bool isDeviceSettingsOpened READ IsDeviceSettingsOpened NOTIFY IsDeviceSettingsOpenedChanged)
    Q_PROPERTY(bool isCopyingSpecialInvite READ IsCopyingSpecialInvite NOTIFY IsCopyingSpecialInviteChanged)
public:
    explicit TopMenuController(QQuickItem* parent = nullptr);
    ~TopMenuController() override;

    void SetMainWindow(const std::weak_ptr<MainWindowServices>& window);
    // The live room: binds its room model's parts.
    void SetLiveRoom(const std::weak_ptr<LiveSession>& room);
    // The room's dialogs the menu opens: recording, device settings, room access and settings, support.
    void SetDialogs(const std::weak_ptr<RoomDialogs>& dialogs);
    // The room model's parts alone (what SetLiveRoom binds of it), for rooms that are not a live room.
    void SetRoomParts(const RoomParts& room);
    // The stream whose connection the connection menu shows; held while shown.
    void SetStream(const std::shared_ptr<StreamItem>& stream);
    std::shared_ptr<StreamItem> GetStream() const { return stream_; }
    StreamItem* GetStreamItem() const { return stream_.get(); }
    // The document's "topMenuConnectionController"; null when it has none.
    ConnectivityPanelController* GetConnectivityController();

    QString GetRoomName() const;
    QString GetRoomOwner() const;
    QString GetRoomId() const;
    RoomAccess* GetRoomAccess() const;
    int GetRoomMode() const;
    int GetParticipantCount() const;
    bool IsRoomLocked() const;
    // Conference rooms only, with the right to record.
    bool CanRecord() const;
    // With the right to invite, in a room that is neither public, nor behind two-factor sign-in, nor
    // forensically watermarked.
    bool IsSpecialInviteAvailable() const;
    bool IsCopyingSpecialInvite() const { return copyingSpecialInvite_; }
    QString GetUserId() const;
    QString GetUserDisplayName() const;
    QString GetUserEmail() const;
    QString GetUserAuthType() const;
    QString GetStreamId() const;

    // The recording button's three flags for a recording status: idle or failed may start one, a
    // start or a stop under way loads, recording (also while the room's recorder joins) records.
    struct RecordingFlags {
        bool loading = false;
        bool recording = false;
        bool canStart = false;
        bool operator==(const RecordingFlags&) const = default;
    };
    static RecordingFlags FlagsForRecordingStatus(int status);
    // The room's recording status; 0 without a room or a recorder.
    int GetRecordingStatus() const;
    bool CanStartRecording() const { return FlagsForRecordingStatus(GetRecordingStatus()).canStart; }
    bool IsRecordingLoading() const { return FlagsForRecordingStatus(GetRecordingStatus()).loading; }
    bool IsRecording() const { return FlagsForRecordingStatus(GetRecordingStatus()).recording; }
    // Whole seconds since the recording started; 0 unless recording.
    int GetRecordingTime() const;
    bool IsDeviceSettingsOpened() const;

    // The single-use link: https://<service host>/accept_special_invite/<code>?roomId=<room>.
    static QString SpecialInviteLink(const QString& host, const QString& code, const QString& roomId);

    Q_INVOKABLE void copyRoomLink();
    // Made, then activated; only then copied and said. One at a time.
    Q_INVOKABLE void copySpecialInviteLink();
    // Opens the start modal when a recording may start, else asks the recording to stop.
    Q_INVOKABLE void toggleRecording();
    Q_INVOKABLE void showDeviceSettingsModal();
    Q_INVOKABLE void showRoomAccess();
    Q_INVOKABLE void showRoomSettings();
    Q_INVOKABLE void showRecordings();
    Q_INVOKABLE void showLiveChatModal();
    // The help centre's page; needs no room.
    Q_INVOKABLE void showHelpCenterModal();

Q_SIGNALS:
    void UserIdChanged();
    void UserDisplayNameChanged();
    void UserEmailChanged();
    void UserDeviceIdChanged();
    void UserAuthTypeChanged();
    void RoomIdChanged();
    void RoomNameChanged();
    void RoomOwnerChanged();
    void RoomAccessChanged();
    void IsRoomLockedChanged();
    void IsSpecialInviteAvailableChanged();
    void RoomModeChanged();
    void ParticipantListChanged();
    void CanRecordChanged();
    void RecordingStatusChanged();
    void RecordingTimeChanged();
    void StreamChanged();
    void StreamIdChanged();
    void IsDeviceSettingsOpenedChanged();
    void IsCopyingSpecialInviteChanged();
    // The outcome of a copy, for the screen and tests: the link copied, or empty on failure.
    void SpecialInviteLinkCopied(const QString& link);

public Q_SLOTS:
    // The rights decide who may record and who gets a single-use link.
    void OnRoomAccessChanged();

protected:
    void componentComplete() override;

private:
    // Every connection from the room's parts and its recorder.
    void DisconnectRoom(const RoomParts& room);
    void ShowToast(bool success, const QString& message);
    void FinishSpecialInvite(const QString& link);
    void HandStreamToConnectivity();

    std::weak_ptr<MainWindowServices> window_;
    WeakRoomParts room_;
    std::weak_ptr<RoomDialogs> dialogs_;
    HeldRoomAccess access_;
    std::shared_ptr<StreamItem> stream_;
    QPointer<ConnectivityPanelController> connectivity_;
    bool copyingSpecialInvite_ = false;
};
