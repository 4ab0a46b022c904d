#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class MainWindowServices;

// The main window's dialogs over every screen: removed from a room, session ended, and the alerts. Each
// stays open until its own button closes it. GUI thread only.
class ModalDialogController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ModalDialogController(QQuickItem* parent = nullptr);

    // Null when the document does not load.
    static ModalDialogController* Create(const std::weak_ptr<MainWindowServices>& window);
    void OpenKickedFromRoomModal(const std::string& roomName);
    void OpenSessionEndedModal();
    void OpenAlertsModal();

private:
    static void Open(QQuickItem* dialog, const QVariantList& arguments);

    QPointer<QQuickItem> kickedFromRoom;
    QPointer<QQuickItem> alerts;
    QPointer<QQuickItem> sessionEnded;
};
