#pragma once

#include <memory>
#include <string>

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include "config/ConnectionInfo.h"

class MainWindowServices;

// The confirmations a room link may need before the main window opens room access: leaving the live
// room for another one, and moving the backend to the link's server environment (for this run, or as
// the new default). HandleRoomLink's future finishes when the link may be followed and is cancelled
// when not; a newer link cancels an unanswered older one. A host that is no server environment of the
// product is refused outright: following it would point the client at any server. GUI thread only.
class LinkHandlerViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static LinkHandlerViewController* Create(const std::weak_ptr<MainWindowServices>& window);

    // roomKey: the room hash, or the room id of a special invite.
    QFuture<void> HandleRoomLink(const QUrl& link, const std::string& roomKey);

    // A host under the product's web domain or of a known deployment environment.
    static bool IsEnvironmentHost(const std::string& host);

    Q_INVOKABLE void roomJoinOpenConfirmationModal();
    Q_INVOKABLE void roomJoinConfirm();
    Q_INVOKABLE void roomJoinCancel();
    Q_INVOKABLE void envChangeOpenConfirmationModal();
    Q_INVOKABLE void envChangeConfirm();
    Q_INVOKABLE void envChangeCancel();
    Q_INVOKABLE void envSaveOpenConfirmationModal();
    Q_INVOKABLE void envSaveTemporary(bool isTemporary);

private:
    static void OpenModal(QQuickItem* dialog);
    static void CloseModal(QQuickItem* dialog);
    void FinishDecision();
    void CancelDecision();

    std::weak_ptr<MainWindowServices> mainWindow;
    std::unique_ptr<QPromise<void>> pendingDecision;
    bool needsRoomChange = false;
    bool needsEnvChange = false;
    QPointer<QQuickItem> roomJoinModal;
    QPointer<QQuickItem> envChangeModal;
    QPointer<QQuickItem> envSaveModal;
    Halvoren::Configuration::ConnectionInfo pendingConnectionInfo;
};
