#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QList>
#include <QQuickItem>
#include <QSharedPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"
#include "backend/model/RoomAccessEntity.h"
#include "modules/LoadableState/LoadableState.h"

class MainWindowServices;

// One entry of a choice list of the room settings popup.
class ListItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the room settings popup")
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int value MEMBER value CONSTANT)
    Q_PROPERTY(QString stringValue MEMBER stringValue CONSTANT)
public:
    ListItem(QString name, int value, QString stringValue)
        : name(std::move(name)), value(value), stringValue(std::move(stringValue))
    {
    }
    QString name;
    int value = 0;
    QString stringValue;
};

// The room settings popup (RoomSettingsPopup.qml) in create mode (the organisation whose credit pays,
// the name, open or private) or edit mode (name and access of a room). Organisation features apply
// only when they answer for the credit still selected. The popup never removes itself:
// RoomSettingsPopupDeleted asks the opener to. GUI thread only; replies reach the controller through a
// guarded pointer and do nothing once it is gone.
class RoomSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomName READ GetRoomName WRITE SetRoomName NOTIFY RoomNameChanged)
    Q_PROPERTY(bool isPublic READ IsPublic NOTIFY PrivacyListChanged)
    Q_PROPERTY(bool isNewRoom READ IsNewRoom CONSTANT)
    Q_PROPERTY(QString credit READ GetCreditSelected WRITE SetCreditSelected NOTIFY CreditSelectedChanged)
    Q_PROPERTY(QList<ListItem*> organizationList READ GetOrganizationList NOTIFY OrganizationListChanged)
    Q_PROPERTY(QList<ListItem*> privacyList READ GetPrivacyList NOTIFY PrivacyListChanged)
    Q_PROPERTY(LoadableStateBase* settingsState READ GetSettingsState CONSTANT)
public:
    using BackendFeature = Halvoren::Backend::RoomAccessEntity::BackendFeature;

    explicit RoomSettingsController(QQuickItem* parent = nullptr);

    static QQuickItem* CreatePopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent, bool isNewRoom);
    static QQuickItem* CreateNewRoomPopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent);
    static QQuickItem* CreateEditRoomPopup(std::shared_ptr<MainWindowServices> mainWindow, QQuickItem* parent, const QString& roomId,
                                           const QString& roomName, bool isPublic);
    static RoomSettingsController* GetControllerFromPopUp(QQuickItem* popup);

    void Initialize(const std::string& roomId, const QString& roomName, bool isPublic);
    QString GetRoomName() const { return roomName; }
    void SetRoomName(const QString& name);
    bool IsPublic() const { return isPublic; }
    bool IsNewRoom() const { return isNewRoom; }
    QString GetCreditSelected() const { return creditSelected; }
    void SetCreditSelected(const QString& creditId);
    QList<ListItem*> GetOrganizationList() const;
    QList<ListItem*> GetPrivacyList() const;
    LoadableStateBase* GetSettingsState() const { return settingsState; }
    void SetOrganizationList(const std::vector<Halvoren::Backend::CreditEntity>& credits);
    void SetPrivacyList(bool fromRoomFeatures, const QString& privateText);
    static QString GetPrivateRoomStateText(bool fromRoomFeatures, std::set<BackendFeature> features);

    Q_INVOKABLE void createRoom(const QString& name, bool makePublic);
    Q_INVOKABLE void editRoom(const QString& name, bool makePublic);

Q_SIGNALS:
    void PrivacyListChanged();
    void OrganizationListChanged();
    void CreditSelectedChanged();
    void RoomNameChanged();
    void RoomPrivacyChanged();
    void RoomSettingsPopupDeleted();
    void RoomCreated(const std::string& roomHash);
    void RoomUpdated();

private:
    bool RefuseEmptyName(const QString& name);

    std::string roomId;
    QString roomName;
    bool isPublic = false;
    bool isNewRoom = false;
    QString creditSelected;
    LoadableState<bool>* settingsState;
    QList<QSharedPointer<ListItem>> organizationList;
    QList<QSharedPointer<ListItem>> privacyList;
    std::map<std::string, Halvoren::Backend::CreditEntity> credits;
    std::set<BackendFeature> roomFeatures;
    std::set<BackendFeature> organizationFeatures;
    // The window the popup was made in, for its toasts (which may come after the popup is gone).
    std::weak_ptr<MainWindowServices> mainWindow_;
};
