#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/StreamModals/AppleTV/AppleTVAttachModalController.h"

class MainWindowServices;

// What the dashboard's room grid does to a room: the invites and room settings popups (one of each
// kind at a time), stream-only entry, the room link, deletion, removal from the dashboard, the set-top
// attach modal and the recordings address. Every change to the rooms ends in RoomUpdated, which the
// view turns into a refetch. Popups belong to the window's scene; this only points at them. GUI thread
// only; replies that arrive after it is gone do nothing.
class DashboardRoomsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    void SetMainWindow(std::weak_ptr<MainWindowServices> window);
    QObject* GetRoomAccessPopup() const { return roomAccessPopup; }
    QObject* GetRoomSettingsPopup() const { return roomSettingsPopup; }
    AppleTVAttachModalController* GetAppleTVModal() const { return appleTVModal; }

    Q_INVOKABLE void showRoomAccessPopup(const QString& roomHash, const QString& roomId, bool isPublic);
    Q_INVOKABLE void showRoomSettingsPopup(const QString& roomId, const QString& roomName, bool isPublic);
    Q_INVOKABLE void showCreateRoomPopup();
    Q_INVOKABLE void streamOnlyRoom(const QString& roomHash);
    Q_INVOKABLE void copyRoomLink(const QString& roomHash);
    Q_INVOKABLE void deleteRoom(const QString& roomId);
    Q_INVOKABLE void showAppleTVPopup(const QString& roomId);
    Q_INVOKABLE void removeRoomFromDashboard(const QString& roomId);
    Q_INVOKABLE QString getRecordingsURL(const QString& roomId) const;

    void ShowAppleTVStatusModal(const std::string& deviceName, bool approved);
    void CloseAppleTVModal();

Q_SIGNALS:
    void RoomUpdated();

private:
    void OpenRoomSettingsPopup(const std::function<QQuickItem*(const std::shared_ptr<MainWindowServices>&, QQuickItem*)>& create);
    void ConnectRoomSettingsPopup();
    void ShowToast(int type, const QString& heading, const QString& message) const;
    static void TearDown(QPointer<QObject>& popup);

    std::weak_ptr<MainWindowServices> mainWindow;
    QPointer<QObject> roomAccessPopup;
    QPointer<QObject> roomSettingsPopup;
    QPointer<AppleTVAttachModalController> appleTVModal;
};
