/*
 * Loads the global dialogs' document into the main window's scene; a request for the alerts dialog
 * writes a log line and opens nothing.
 */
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
