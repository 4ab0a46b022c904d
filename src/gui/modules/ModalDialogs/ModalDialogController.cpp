#include "ModalDialogController.h"

#include "QmlItems.h"
#include "log/Logger.h"
#include "windows/MainWindow/MainWindow.h"

ModalDialogController* ModalDialogController::Create(const std::weak_ptr<MainWindow>& window)
{
    return MainWindow::CreateInScene<ModalDialogController>(window, QStringLiteral("components/Notifications/ModalDialogs.qml"));
}

void ModalDialogController::OpenAlertsModal()
{
    LOG(Halvoren::Logger::Info, "Alerts", "The alerts dialog is not built yet");
}

void ModalDialogController::OpenKickedFromRoomModal(const std::string& roomName)
{
    const QString room = QString::fromStdString(roomName);
    Open(QStringLiteral("Removed from the room"),
         room.isEmpty() ? QStringLiteral("You were removed from the room.")
                        : QStringLiteral("You were removed from %1.").arg(room));
}

void ModalDialogController::OpenSessionEndedModal()
{
    Open(QStringLiteral("Session ended"), QStringLiteral("The room's session has ended."));
}

void ModalDialogController::Open(const QString& newHeading, const QString& newMessage)
{
    heading = newHeading;
    message = newMessage;
    Q_EMIT dialogChanged();
}

void ModalDialogController::close()
{
    Open({}, {});
}
