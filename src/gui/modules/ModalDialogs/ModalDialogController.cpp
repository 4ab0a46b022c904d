/*
 * Opens the window's global dialogs by calling the QML function "open" on them. Create loads the
 * document and looks the three dialogs up by object name; the public methods then go through Open
 * with the dialog and its arguments.
 */
#include "ModalDialogController.h"

#include "MainWindowServices.h"

ModalDialogController::ModalDialogController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

ModalDialogController* ModalDialogController::Create(const std::weak_ptr<MainWindowServices>& window)
{
    return GUI::CreateInScene<ModalDialogController>(
        window, QStringLiteral("components/ModalDialogs/ModalDialogs.qml"), nullptr, [](ModalDialogController* created) {
            // The names must match the objectName values in the QML document; one that is not
            // found leaves its pointer null.
            created->kickedFromRoom = created->findChild<QQuickItem*>(QStringLiteral("kickedFromRoomModal"));
            created->alerts = created->findChild<QQuickItem*>(QStringLiteral("alertsModal"));
            created->sessionEnded = created->findChild<QQuickItem*>(QStringLiteral("roomSessionEndedModal"));
        });
}

void ModalDialogController::OpenKickedFromRoomModal(const std::string& roomName)
{
    Open(kickedFromRoom, {QVariant(QString::fromStdString(roomName))});
}

void ModalDialogController::OpenSessionEndedModal()
{
    Open(sessionEnded, {});
}

void ModalDialogController::OpenAlertsModal()
{
    Open(alerts, {});
}

void ModalDialogController::Open(QQuickItem* dialog, const QVariantList& arguments)
{
    // A dialog that was not found or is already destroyed is skipped.
    if (!dialog)
        return;
    // Only the first argument is passed on, as a QVariant, the type QML functions take; an empty
    // list calls "open" without parameters.
    if (arguments.isEmpty())
        QMetaObject::invokeMethod(dialog, "open");
    else
        QMetaObject::invokeMethod(dialog, "open", Q_ARG(QVariant, arguments.first()));
}
