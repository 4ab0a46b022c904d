#pragma once

#include <memory>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindow;
class RoomAccess;
class StreamRoom;

// The item behind the live room's top bar: the room's name, owner, participants and lock, whether the
// user may record, and the room's two links. The single-use link is put on the clipboard, and said to
// be, only once the service has made and activated it; a failure leaves the clipboard as it was.
// GUI thread only.
class TopMenuController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY RoomChanged)
    Q_PROPERTY(QString roomOwner READ GetRoomOwner NOTIFY RoomChanged)
    Q_PROPERTY(QString roomId READ GetRoomId NOTIFY RoomChanged)
    Q_PROPERTY(RoomAccess* roomAccess READ GetRoomAccess NOTIFY RoomChanged)
    Q_PROPERTY(int roomMode READ GetRoomMode NOTIFY RoomChanged)
    Q_PROPERTY(int participantCount READ GetParticipantCount NOTIFY RoomChanged)
    Q_PROPERTY(bool isRoomLocked READ IsRoomLocked NOTIFY RoomChanged)
    Q_PROPERTY(bool canRecord READ CanRecord NOTIFY RoomChanged)
    Q_PROPERTY(bool isSpecialInviteAvailable READ IsSpecialInviteAvailable NOTIFY RoomChanged)
    Q_PROPERTY(bool isCopyingSpecialInvite READ IsCopyingSpecialInvite NOTIFY IsCopyingSpecialInviteChanged)
public:
    explicit TopMenuController(QQuickItem* parent = nullptr);
    ~TopMenuController() override;

    void SetMainWindow(const std::weak_ptr<MainWindow>& window);
    void SetStreamRoom(const std::shared_ptr<StreamRoom>& room);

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

    // The single-use link: https://<service host>/accept_special_invite/<code>?roomId=<room>.
    static QString SpecialInviteLink(const QString& host, const QString& code, const QString& roomId);

    Q_INVOKABLE void copyRoomLink();
    // The room's recordings page in the browser.
    Q_INVOKABLE void showRecordings();
    // Opens the start-recording dialog while nothing records (or the last start failed), else stops
    // the recording.
    Q_INVOKABLE void toggleRecording();
    // Made, then activated; only then copied and said. One at a time.
    Q_INVOKABLE void copySpecialInviteLink();

Q_SIGNALS:
    void RoomChanged();
    void IsCopyingSpecialInviteChanged();
    // The outcome of a copy, for the screen and tests: the link copied, or empty on failure.
    void SpecialInviteLinkCopied(const QString& link);

private:
    void ShowToast(bool success, const QString& message);
    void FinishSpecialInvite(const QString& link);

    std::weak_ptr<MainWindow> window_;
    std::weak_ptr<StreamRoom> room_;
    std::shared_ptr<RoomAccess> access_;
    bool copyingSpecialInvite_ = false;
};
