#pragma once

#include <memory>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class RoomModalHost;
class MainWindowServices;

// The device settings over the live room: the lobby's settings in their compact layout, with CANCEL
// and SAVE. Each opening takes a new settings controller in modal layout, which reads the stored
// settings and the room's current switches afresh. The room's dialogs keep and close the modal.
// GUI thread only.
class MainDeviceSettingsModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    // Null without a window, a parent, a scene or a host with a room, or when the document cannot be made.
    static MainDeviceSettingsModalController* OpenModal(const std::shared_ptr<MainWindowServices>& window,
                                                        const std::shared_ptr<RoomModalHost>& host, QQuickItem* parent);

    Q_INVOKABLE void closeModal();

private:
    std::weak_ptr<RoomModalHost> host;
};
