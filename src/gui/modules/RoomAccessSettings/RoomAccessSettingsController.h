#pragma once

#include <memory>
#include <set>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "backend/model/RoomAccessEntity.h"
#include "backend/model/RoomEntities.h"

class MainWindowServices;

// The room invites popup's body (RoomAccessSettings.qml): who is invited, inviting and withdrawing
// by e-mail, the room link and a single-use link. The single-use link is copied only once its
// activation succeeded; an invite's chips stay in the popup until the invite succeeded. The popup
// never removes itself: RoomAccessPopupDeleted asks the opener to. GUI thread only; replies that
// arrive after the controller is gone are dropped.
class RoomAccessSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool roomSpecialInviteAvailable READ IsRoomSpecialInviteAvailable NOTIFY RoomSpecialInviteAvailableChanged)
    Q_PROPERTY(bool roomIsViewOnly READ IsRoomViewOnly NOTIFY RoomIsViewOnlyChanged)
    Q_PROPERTY(QString roomLink READ GetRoomLink WRITE SetRoomLink NOTIFY RoomLinkChanged)
    Q_PROPERTY(QString roomSpecialInvite READ GetSpecialInviteLink NOTIFY SpecialInviteLinkChanged)
    Q_PROPERTY(int roomSpecialInviteExpiration READ GetSpecialInviteExpiration NOTIFY SpecialInviteExpirationChanged)
    Q_PROPERTY(QVariantList inviteList READ GetInviteList NOTIFY InviteListChanged)
public:
    using InviteRole = Halvoren::Backend::RoomInviteEntity::InviteRole;
    using BackendFeature = Halvoren::Backend::RoomAccessEntity::BackendFeature;

    static QQuickItem* CreatePopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent, const std::string& roomHash,
                                   const std::string& roomId, bool isPublic);
    static RoomAccessSettingsController* GetControllerFromPopUp(QQuickItem* popup);

    void InitializeRoomAccess(const std::string& roomHash, const std::string& roomId, bool isPublic);
    void SetRoomFeatures(const std::set<BackendFeature>& features);

    bool IsRoomSpecialInviteAvailable() const;
    bool IsRoomViewOnly() const { return viewOnly; }
    QString GetRoomLink() const { return roomLink; }
    void SetRoomLink(const QString& link);
    QString GetSpecialInviteLink() const;
    int GetSpecialInviteExpiration() const { return expirationMinutes; }
    QVariantList GetInviteList() const;

    Q_INVOKABLE void addRoomInvites(const QVariantList& emails, int role);
    Q_INVOKABLE void removeRoomInvite(const QString& inviteId, int role);
    Q_INVOKABLE void activateRoomInvite();
    Q_INVOKABLE void showCopyToast();

Q_SIGNALS:
    void RoomLinkChanged();
    void SpecialInviteLinkChanged();
    void SpecialInviteExpirationChanged();
    void InviteListChanged();
    void RoomSpecialInviteAvailableChanged();
    void RoomIsViewOnlyChanged();
    void RoomAccessPopupDeleted();
    // The invite went through: the document drops the addresses it sent.
    void RoomInvitesAdded();

private:
    void UpdateRoomInvites();
    void GenerateRoomInvite();
    QString SingleUseLink(const std::string& code) const;

    std::string hostname;
    QString roomLink;
    std::string roomId;
    std::string roomHash;
    bool privateRoom = false;
    bool mfaRequired = false;
    bool forensicWatermark = false;
    bool viewOnly = false;
    std::set<BackendFeature> features;
    std::string specialInviteCode;
    int expirationMinutes = 0;
    Halvoren::Backend::RoomInviteEntity::RoomInvites contributors;
    Halvoren::Backend::RoomInviteEntity::RoomInvites viewers;
    // The window the popup was made in, for its toasts (which may come after the popup is gone).
    std::weak_ptr<MainWindowServices> mainWindow_;
};
