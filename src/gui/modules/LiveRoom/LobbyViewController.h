#pragma once

#include <memory>

#include <QFuture>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LiveRoom;
class MainDeviceSettingsController;
class MainWindow;

// The lobby: the room being started, the camera and microphone to enter with, and the way in once it
// is ready. Entering stores the device choice, which the room's join reads. With enter-directly the
// lobby asks to enter by itself as soon as the room is ready. A start that fails shows its error and
// the way back instead of waiting. GUI thread only.
class LobbyViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString roomName READ GetRoomName NOTIFY roomNameChanged)
    Q_PROPERTY(bool ready READ IsReady NOTIFY stateChanged)
    Q_PROPERTY(bool entering READ IsEntering NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ GetErrorText NOTIFY stateChanged)
    Q_PROPERTY(MainDeviceSettingsController* deviceSettings READ GetMainDeviceSettingsController CONSTANT)
public:
    static LobbyViewController* Create(const std::weak_ptr<MainWindow>& window, const std::shared_ptr<LiveRoom>& room,
                                       bool enterDirectly);

    // The session start the lobby waits for: its failure is shown.
    void FollowStart(const QFuture<void>& start);

    QString GetRoomName() const;
    bool IsReady() const { return ready; }
    bool IsEntering() const { return entering; }
    QString GetErrorText() const { return errorText; }
    // The live room's device choice; null without a live room.
    MainDeviceSettingsController* GetMainDeviceSettingsController() const;

    Q_INVOKABLE void enterRoom();
    Q_INVOKABLE void leave();

Q_SIGNALS:
    void roomNameChanged();
    void stateChanged();

private:
    void Attach(const std::weak_ptr<MainWindow>& window, const std::shared_ptr<LiveRoom>& room, bool enterDirectly);
    void OnReady();
    void Fail(const QString& description);

    std::weak_ptr<MainWindow> window;
    std::weak_ptr<LiveRoom> room;
    bool enterDirectly = false;
    bool ready = false;
    bool entering = false;
    QString errorText;
};
