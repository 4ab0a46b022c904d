#pragma once

#include <memory>
#include <string>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MainWindow;

// The main window's global dialogs (kicked from a room, session ended, alerts): one message at a
// time over every screen, until the user closes it. GUI thread only.
class ModalDialogController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString heading READ GetHeading NOTIFY dialogChanged)
    Q_PROPERTY(QString message READ GetMessage NOTIFY dialogChanged)
public:
    static ModalDialogController* Create(const std::weak_ptr<MainWindow>& window);
    void OpenAlertsModal();
    void OpenKickedFromRoomModal(const std::string& roomName);
    void OpenSessionEndedModal();

    QString GetHeading() const { return heading; }
    // Empty while no dialog is open.
    QString GetMessage() const { return message; }
    Q_INVOKABLE void close();

Q_SIGNALS:
    void dialogChanged();

private:
    void Open(const QString& heading, const QString& message);

    QString heading;
    QString message;
};
