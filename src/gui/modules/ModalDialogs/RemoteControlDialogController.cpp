/*
 * Shows the remote control dialogs and turns the user's click into the result of a future.
 * RequestControlPermission opens the dialog and starts a promise, and the accept and deny methods,
 * called from QML, settle it through Answer. There is a single promise, so a new request first
 * cancels the open one.
 */
#include "RemoteControlDialogController.h"

#include "MainWindowServices.h"

RemoteControlDialogController::RemoteControlDialogController(QQuickItem* parent)
    : QQuickItem(parent)
{
}

RemoteControlDialogController::~RemoteControlDialogController()
{
    // Whoever still waits for an answer gets neither a grant nor a refusal.
    CancelPending();
}

RemoteControlDialogController* RemoteControlDialogController::Create(const std::weak_ptr<MainWindowServices>& window)
{
    return GUI::CreateInScene<RemoteControlDialogController>(
        window, QStringLiteral("components/ModalDialogs/RemoteControlDialogs.qml"), nullptr,
        [window](RemoteControlDialogController* created) {
            created->window_ = window;
            // The pointers stay null when the document has no item of that name, which is why each
            // use tests them.
            created->requestDialog_ = created->findChild<QQuickItem*>(QStringLiteral("permissionRequestModal"));
            created->grantDialog_ = created->findChild<QQuickItem*>(QStringLiteral("permissionGrantModal"));
            created->revokeDialog_ = created->findChild<QQuickItem*>(QStringLiteral("permissionRevokeModal"));
        });
}

void RemoteControlDialogController::CancelPending()
{
    // A promise that was never started or is already answered is left alone. Cancelling comes
    // before finishing, so the waiting side sees a cancelled future and no result.
    if (pending_.future().isStarted() && !pending_.future().isFinished()) {
        pending_.future().cancel();
        pending_.finish();
    }
}

QFuture<bool> RemoteControlDialogController::RequestControlPermission(const std::string& userName)
{
    CancelPending();
    if (requestDialog_) {
        QMetaObject::invokeMethod(requestDialog_, "open", Q_ARG(QVariant, QVariant(QString::fromStdString(userName))));
    }
    // A finished promise cannot be used again, so each request gets a fresh one.
    pending_ = QPromise<bool>();
    // Answer ignores a promise that is not started, so without this the click would be lost.
    pending_.start();
    return pending_.future();
}

void RemoteControlDialogController::Answer(bool accepted)
{
    // An answer without a request, or a second answer to one, changes nothing.
    const QFuture<bool> future = pending_.future();
    if (!future.isStarted() || future.isFinished() || future.isCanceled()) {
        return;
    }
    // The result has to be added before finish, since a finished future accepts no more.
    pending_.addResult(accepted);
    pending_.finish();
}

void RemoteControlDialogController::acceptPermissionRequest()
{
    Answer(true);
}

void RemoteControlDialogController::denyPermissionRequest()
{
    Answer(false);
}

void RemoteControlDialogController::ShowPermissionGrantModal()
{
    // A plain notice: it returns no answer and does not touch the pending request.
    if (grantDialog_) {
        QMetaObject::invokeMethod(grantDialog_, "open");
    }
}

void RemoteControlDialogController::ShowPermissionRevokeModal()
{
    if (revokeDialog_) {
        QMetaObject::invokeMethod(revokeDialog_, "open");
    }
}
