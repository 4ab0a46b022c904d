/*
 * Takes a room link through the dialogs it needs and reports the outcome through one promise.
 * HandleRoomLink compares the link with the live room and the connection in use, opens the first
 * dialog and returns the future; the dialogs' slots then open the next dialog or settle the
 * promise. A set pendingDecision marks an open question, and pendingConnectionInfo holds the
 * connection that envSaveTemporary stores if the environment changes.
 */
#include "LinkHandlerViewController.h"

#include "QmlItems.h"
#include "Version.h"
#include "backend/AuthenticationProvider.h"
#include "backend/BackendAPIService.h"
#include "backend/Deployment.h"
#include "log/Logger.h"
#include "modules/Room/LiveSession.h"
#include "modules/Room/RoomInformation.h"
#include "modules/ToastNotifications/ToastNotification.h"
#include "MainWindowServices.h"

namespace {

// The text must be longer than the suffix, which also keeps the subtraction from wrapping. With
// the suffix ".abc", "x.abc" is compared from position 1 and matches, while ".abc" alone does not.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return !suffix.empty() && text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

LinkHandlerViewController* LinkHandlerViewController::Create(const std::weak_ptr<MainWindowServices>& window)
{
    return GUI::CreateInScene<LinkHandlerViewController>(
        window, QStringLiteral("components/LinkHandler/LinkHandlerDialogs.qml"), nullptr,
        [window](LinkHandlerViewController* controller) {
            // The strings must equal the objectName values in the QML document. A dialog that is
            // not found leaves a null pointer, which OpenModal and CloseModal skip.
            controller->mainWindow = window;
            controller->roomJoinModal = controller->findChild<QQuickItem*>(QStringLiteral("roomJoinConfirmationModal"));
            controller->envChangeModal = controller->findChild<QQuickItem*>(QStringLiteral("envChangeConfirmationModal"));
            controller->envSaveModal = controller->findChild<QQuickItem*>(QStringLiteral("envSaveConfirmationModal"));
        });
}

bool LinkHandlerViewController::IsEnvironmentHost(const std::string& host)
{
    // Only the host is folded; the suffixes and environment hosts are compared as they stand, so
    // they match only when written in lower case.
    const std::string lower = QString::fromStdString(host).toLower().toStdString();
    if (EndsWith(lower, GUI::kWebDomainSuffix))
        return true;
    for (const auto& environment : Halvoren::Backend::GetAuth0Environments()) {
        // An environment without a suffix is matched by its whole host name, the others by their
        // ending.
        if (environment.hostSuffix.empty() ? lower == environment.host : EndsWith(lower, environment.hostSuffix))
            return true;
    }
    return false;
}

QFuture<void> LinkHandlerViewController::HandleRoomLink(const QUrl& link, const std::string& roomKey)
{
    needsRoomChange = false;
    needsEnvChange = false;
    CancelDecision();

    const Halvoren::Configuration::ConnectionInfo inUse = Halvoren::Backend::BackendAPIService::Instance()->GetConnectionInfo();
    const std::string host = link.host(QUrl::FullyDecoded).toStdString();
    // Only the host is replaced, so the other connection settings carry over to the new
    // environment.
    pendingConnectionInfo = inUse;
    pendingConnectionInfo.hostname = host;

    if (const auto window = mainWindow.lock()) {
        if (const auto live = window->GetLiveSession().lock()) {
            const auto room = live->GetRoomParts().information;
            // The key may be either an id or a hash, so a change is needed only when it equals
            // neither. Without a live room the flag stays false.
            if (roomKey != room->GetRoomID())
                needsRoomChange = roomKey != room->GetRoomHash();
        }
    }
    // A link without a host stays in the current environment.
    needsEnvChange = !host.empty() && host != inUse.hostname;
    if (needsEnvChange && !IsEnvironmentHost(host)) {
        // Only the host: the query may carry an invite code.
        LOG(Halvoren::Logger::Warning, "LinkHandler", "Link to a host that is no server environment refused: %s",
            host.c_str());
        needsRoomChange = needsEnvChange = false;
        if (const auto window = mainWindow.lock())
            window->ShowToast({Toast::Type::Error, {},
                               QStringLiteral("Invalid room URL: %1 is not a room server").arg(QString::fromStdString(host)),
                               false},
                              false);
        // The future shares the promise's state, so the caller still sees the cancellation after
        // this local promise is gone. pendingDecision stays empty, as no dialog was opened.
        QPromise<void> refused;
        refused.start();
        refused.future().cancel();
        refused.finish();
        return refused.future();
    }
    if (!needsRoomChange && !needsEnvChange)
        return QtFuture::makeReadyFuture();

    // When both changes are needed the room question comes first, and roomJoinConfirm goes on to
    // the environment.
    if (needsRoomChange)
        OpenModal(roomJoinModal);
    else
        OpenModal(envChangeModal);
    // Started only when it is settled. If the controller is destroyed with the question open,
    // QPromise's destructor cancels the future, so the caller is not left waiting.
    pendingDecision = std::make_unique<QPromise<void>>();
    return pendingDecision->future();
}

void LinkHandlerViewController::OpenModal(QQuickItem* dialog)
{
    if (dialog)
        QMetaObject::invokeMethod(dialog, "open");
}

void LinkHandlerViewController::CloseModal(QQuickItem* dialog)
{
    if (dialog)
        QMetaObject::invokeMethod(dialog, "close");
}

void LinkHandlerViewController::FinishDecision()
{
    if (!pendingDecision)
        return;
    // Dropped first: the continuation it runs may hand us the next link.
    const std::unique_ptr<QPromise<void>> decision = std::move(pendingDecision);
    decision->start();
    decision->finish();
}

void LinkHandlerViewController::CancelDecision()
{
    if (!pendingDecision)
        return;
    const std::unique_ptr<QPromise<void>> decision = std::move(pendingDecision);
    decision->start();
    // Cancelled before it is finished, so that the caller's future ends as cancelled and not as
    // completed.
    decision->future().cancel();
    decision->finish();
}

void LinkHandlerViewController::roomJoinOpenConfirmationModal()
{
    OpenModal(roomJoinModal);
}

void LinkHandlerViewController::roomJoinConfirm()
{
    CloseModal(roomJoinModal);
    // The dialog can also be opened without a link, through roomJoinOpenConfirmationModal;
    // confirming it then only closes it.
    if (!pendingDecision)
        return;
    if (needsEnvChange)
        OpenModal(envChangeModal);
    else
        FinishDecision();
}

void LinkHandlerViewController::roomJoinCancel()
{
    CloseModal(roomJoinModal);
    CancelDecision();
}

void LinkHandlerViewController::envChangeOpenConfirmationModal()
{
    OpenModal(envChangeModal);
}

void LinkHandlerViewController::envChangeConfirm()
{
    // The decision stays open here; the answer in the save dialog settles it.
    CloseModal(envChangeModal);
    envSaveOpenConfirmationModal();
}

void LinkHandlerViewController::envChangeCancel()
{
    envSaveTemporary(true);
    CloseModal(envChangeModal);
    FinishDecision();
}

void LinkHandlerViewController::envSaveOpenConfirmationModal()
{
    // The host travels as a QVariant, the argument type of an untyped QML function.
    if (envSaveModal)
        QMetaObject::invokeMethod(envSaveModal, "open", Q_ARG(QVariant, QVariant(QString::fromStdString(pendingConnectionInfo.hostname))));
}

void LinkHandlerViewController::envSaveTemporary(bool isTemporary)
{
    // An answer to a dialog of a decision already settled only closes it.
    if (pendingDecision) {
        // Saved before FinishDecision, because the continuation that runs there may follow the
        // link at once and needs the new connection in place. The auth tokens are cleared only
        // when the change is to last.
        const auto backend = Halvoren::Backend::BackendAPIService::Instance();
        backend->SaveConnectionInfo(pendingConnectionInfo, isTemporary);
        if (!isTemporary)
            backend->GetAuthProvider()->ClearAuthTokens();
    }
    CloseModal(envSaveModal);
    FinishDecision();
}
