/*
 * Opens the attach dialog and sends the entered code to the service. There is no load state here:
 * attach hangs its continuations directly on the future and reports the outcome as a toast.
 * Success also asks the owner to close the dialog, while a failure leaves it open for another try.
 */
#include "AppleTVAttachModalController.h"

#include <QCoreApplication>
#include <QPointer>

#include "backend/AppleTVServiceClient.h"
#include "windows/MainWindow/MainWindow.h"

AppleTVAttachModalController* AppleTVAttachModalController::Create(std::weak_ptr<MainWindow> mainWindow, QQuickItem* parent,
                                                                   const std::string& roomId,
                                                                   AppleTVAttachPresentationType type)
{
    if (!parent)
        return nullptr;
    AppleTVAttachModalController* modal = MainWindow::CreateInScene<AppleTVAttachModalController>(
        mainWindow, QStringLiteral("components/StreamModals/AppleTV/AppleTVAttachModal.qml"), parent,
        [&](AppleTVAttachModalController* created) {
            created->mainWindow = mainWindow;
            created->roomId = roomId;
            created->type = type;
        });
    if (modal)
        QMetaObject::invokeMethod(modal, "open");
    return modal;
}

void AppleTVAttachModalController::attach(const QString& code)
{
    const auto client = Halvoren::Backend::AppleTVServiceClient::Instance();
    // RoomId passes the room along, RoomChannel uses the overload without it. The flag is false on
    // both paths.
    QFuture<void> sent = type == AppleTVAttachPresentationType::RoomId ? client->AttachDevice(code.toStdString(), false, roomId)
                                                                        : client->AttachDevice(code.toStdString(), false);
    // Becomes null by itself when the dialog is deleted. The window is captured separately, so the
    // toast appears even if the dialog has gone.
    QPointer<AppleTVAttachModalController> self(this);
    std::weak_ptr<MainWindow> weak = mainWindow;
    // On the application: the dialog may be closed before the service answers.
    sent.then(QCoreApplication::instance(),
              [self, weak] {
                  if (const auto window = weak.lock())
                      window->ShowToast({Toast::Type::Info, QStringLiteral("Code accepted"),
                                         QStringLiteral("Waiting for approval from room admin"), false},
                                        false);
                  // Checked on the application's thread, which is also where the dialog is
                  // deleted, so it cannot vanish between the test and the signal.
                  if (self)
                      Q_EMIT self->CloseAppleTVModal(AppleTVModal::Attach);
              })
        .onFailed(QCoreApplication::instance(), [weak] {
            // A failed request skips the continuation above and lands here, whatever the
            // exception's type. The text is fixed, and the dialog is not touched.
            if (const auto window = weak.lock())
                window->ShowToast({Toast::Type::Error, {}, QStringLiteral("Error attaching the device"), false}, false);
        });
}

void AppleTVAttachModalController::cancel()
{
    // Asks for the dialog to be closed but does not stop a request already sent; its toast still
    // comes.
    Q_EMIT CloseAppleTVModal(AppleTVModal::Attach);
}
