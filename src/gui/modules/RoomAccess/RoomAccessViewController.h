#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The room access screen: which room is being entered. This form shows the room it was given and
// lets the user give up. GUI thread only.
class RoomAccessViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomReference READ GetRoomReference NOTIFY roomReferenceChanged)
public:
    static RoomAccessViewController* Create(const std::weak_ptr<MainWindow>& window);

    // A room hash, or a special invite as (invite code, room id).
    void AccessRoom(const std::variant<std::string, std::pair<std::string, std::string>>& target);
    void SetMode(int roomMode, bool enterDirectly);
    QString GetRoomReference() const { return roomReference; }
    int GetRoomMode() const { return roomMode; }
    bool GetEnterDirectly() const { return enterDirectly; }

    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void roomReferenceChanged();
    void OnCancelled();

private:
    QString roomReference;
    int roomMode = 0;
    bool enterDirectly = false;
};
