#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/model/RoomAccessEntity.h"

class MainWindow;

// The room access screen: asks the service whether the user may enter the room (by its hash, or by
// a special invite that is accepted first) and hands the answer on, or shows why not and lets the
// user give up. Answers are applied on the GUI thread while the screen lives. GUI thread only.
class RoomAccessViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomReference READ GetRoomReference NOTIFY roomReferenceChanged)
    Q_PROPERTY(QString errorText READ GetErrorText NOTIFY errorTextChanged)
public:
    static RoomAccessViewController* Create(const std::weak_ptr<MainWindow>& window);

    // A room hash, or a special invite as (invite code, room id).
    void AccessRoom(const std::variant<std::string, std::pair<std::string, std::string>>& target);
    void SetMode(int roomMode, bool enterDirectly);
    QString GetRoomReference() const { return roomReference; }
    QString GetErrorText() const { return errorText; }
    int GetRoomMode() const { return roomMode; }
    bool GetEnterDirectly() const { return enterDirectly; }

    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void roomReferenceChanged();
    void errorTextChanged();
    void AccessAvailable(const Halvoren::Backend::RoomAccessEntity& access);
    void OnCancelled();

private:
    void RequestAccess(const std::string& roomHash);
    void OnAccess(const Halvoren::Backend::RoomAccessEntity& access);
    void ShowError(const QString& text);

    QString roomReference;
    QString errorText;
    int roomMode = 0;
    bool enterDirectly = false;
};
