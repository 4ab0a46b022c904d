#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// How the entered device code reaches the service: by the room's REST endpoint (from the dashboard)
// or over the current room's moderation channel (from inside the room).
enum class AppleTVAttachPresentationType : int { RoomId = 0, RoomChannel = 1 };
enum class AppleTVModal : int { Attach = 0 };

// The set-top device attach dialog: the person types the code their television shows and the device
// is attached to the room; the owner closes the dialog on CloseAppleTVModal. GUI thread only.
class AppleTVAttachModalController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static AppleTVAttachModalController* Create(std::weak_ptr<MainWindow> mainWindow, QQuickItem* parent,
                                                const std::string& roomId, AppleTVAttachPresentationType type);

    Q_INVOKABLE void attach(const QString& code);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void CloseAppleTVModal(AppleTVModal modal);

private:
    std::weak_ptr<MainWindow> mainWindow;
    std::string roomId;
    AppleTVAttachPresentationType type = AppleTVAttachPresentationType::RoomId;
};
