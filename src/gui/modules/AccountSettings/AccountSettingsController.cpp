/*
 * Fills the account popup from the account info the service already holds, decides when saving is
 * possible and sends the rename, e-mail and deletion requests. Their futures go to settingsState,
 * whose loading changes re-announce saveEnabled and whose error changes reach ShowError.
 * CreatePopup hands the window to the controllers of a new popup, and toasts and the way to
 * sign-in use that weak reference. Continuations run on the application object, so they can
 * outlive the popup.
 */
#include "AccountSettingsController.h"

#include <QCoreApplication>
#include <QPointer>

#include "backend/AccountService.h"
#include "backend/BackendAPIService.h"
#include "modules/ToastNotifications/AppToast.h"
#include "MainWindowServices.h"

AccountSettingsController::AccountSettingsController(QQuickItem* parent)
    : QQuickItem(parent)
    , settingsState(new LoadableState<bool>(this))
    , accountState(new LoadableState<Halvoren::Backend::AccountInfoEntity>(this))
{
}

QQuickItem* AccountSettingsController::CreatePopup(std::shared_ptr<MainWindowServices> mainWindow)
{
    if (!mainWindow)
        return nullptr;
    QQuickItem* popup = GUI::CreateInScene<QQuickItem>(mainWindow, QStringLiteral("components/AccountSettings/AccountSettingsModal.qml"));
    if (popup) {
        // Searches the whole tree below the popup, as a controller need not be its direct child.
        for (AccountSettingsController* controller : popup->findChildren<AccountSettingsController*>())
            controller->mainWindow_ = mainWindow;
    }
    return popup;
}

// Stricter than CreatePopup: the popup must also contain a controller with the expected object
// name. Otherwise it is deleted here, since the caller gets null and could not free it.
QQuickItem* AccountSettingsController::Create(std::shared_ptr<MainWindowServices> mainWindow)
{
    QQuickItem* popup = CreatePopup(std::move(mainWindow));
    if (popup && popup->findChild<AccountSettingsController*>(QStringLiteral("accountSettingsController")))
        return popup;
    delete popup;
    return nullptr;
}

void AccountSettingsController::componentComplete()
{
    QQuickItem::componentComplete();
    // The two states are different template instances; casting to their common base lets one loop
    // connect both.
    for (LoadableStateBase* state : {static_cast<LoadableStateBase*>(settingsState), static_cast<LoadableStateBase*>(accountState)}) {
        connect(state, &LoadableStateBase::IsLoadingChanged, this, &AccountSettingsController::SaveEnabledChanged);
        connect(state, &LoadableStateBase::ErrorMessageChanged, this, &AccountSettingsController::ShowError);
    }
    if (const auto account = Halvoren::Backend::AccountService::Instance()->GetAccountInfo())
        AccountInfoLoaded(*account);
}

void AccountSettingsController::AccountInfoLoaded(const Halvoren::Backend::AccountInfoEntity& account)
{
    // Reset is offered unless the account signs in through single sign-on and is not a guest.
    resetPasswordAvailable = account.didUserLogInWithSSO ? account.isUserGuest : true;
    // A guest skips this, so both flags keep their values, false on a new controller. For other
    // accounts exactly one becomes true: a verified account can only deactivate.
    if (!account.isUserGuest) {
        activateMfaAvailable = !account.isUserAuthVerified;
        deactivateMfaAvailable = account.isUserAuthVerified;
    }
    savedDisplayName = QString::fromStdString(account.displayName);
    if (displayName != savedDisplayName) {
        displayName = savedDisplayName;
        Q_EMIT DisplayNameChanged();
        Q_EMIT SaveEnabledChanged();
    }
    Q_EMIT ResetPasswordAvailableChanged();
    Q_EMIT ActivateMfaAvailableChanged();
    Q_EMIT DeactivateMfaAvailableChanged();
}

void AccountSettingsController::SetDisplayName(const QString& name)
{
    if (name == displayName)
        return;
    displayName = name;
    Q_EMIT DisplayNameChanged();
    Q_EMIT SaveEnabledChanged();
}

bool AccountSettingsController::GetSaveEnabled() const
{
    // With "Ann" saved, "Anna" enables saving, while "Ann" or an empty field does not.
    return !settingsState->IsLoading() && !accountState->IsLoading() && displayName != savedDisplayName && !displayName.isEmpty();
}

void AccountSettingsController::ShowError(const QString& message)
{
    if (!message.isEmpty())
        ShowAppToast(mainWindow_, Toast::Type::Error, {}, message);
}

void AccountSettingsController::saveDisplayName()
{
    QPointer<AccountSettingsController> self(this);
    settingsState->PerformAction(Halvoren::Backend::AccountService::Instance()
                                     ->SetDisplayName(displayName.toStdString())
                                     .then(QCoreApplication::instance(), [self, window = mainWindow_](const Halvoren::Backend::AccountInfoEntity& account) {
                                         // The saved name is taken from the answer, as the field
                                         // may have been edited meanwhile. This runs before
                                         // settingsState sees the result, so the next saveEnabled
                                         // check compares against the new name.
                                         if (self)
                                             self->savedDisplayName = QString::fromStdString(account.displayName);
                                         ShowAppToast(window, Toast::Type::Success, {}, QStringLiteral("Display name updated successfully"));
                                         return true;
                                     }));
}

void AccountSettingsController::RequestEmail(QFuture<void> request, const QString& message)
{
    // A failed request skips this continuation, so the toast means success and the error travels
    // on to settingsState. It captures no controller, and returns true only because
    // LoadableState<bool> needs a value.
    settingsState->PerformAction(request.then(QCoreApplication::instance(), [message, window = mainWindow_] {
        ShowAppToast(window, Toast::Type::Success, QStringLiteral("Info"), message);
        return true;
    }));
}

void AccountSettingsController::resetPassword()
{
    RequestEmail(Halvoren::Backend::BackendAPIService::Instance()->RequestPasswordReset(),
                 QStringLiteral("Please check your email for instructions on how to reset your password"));
}

void AccountSettingsController::activateMfa()
{
    RequestEmail(Halvoren::Backend::BackendAPIService::Instance()->RequestMFAActivation(),
                 QStringLiteral("Please check your email for instructions on how to activate 2FA"));
}

void AccountSettingsController::deactivateMfa()
{
    RequestEmail(Halvoren::Backend::BackendAPIService::Instance()->RequestMFADeactivation(),
                 QStringLiteral("Please check your email for instructions on how to deactivate 2FA"));
}

void AccountSettingsController::deleteAccount()
{
    // The account is gone with its sign-in: nothing of the popup or the dashboard behind it can be
    // used any more, so the popup asks to be closed and the window goes to sign-in.
    QPointer<AccountSettingsController> self(this);
    settingsState->PerformAction(Halvoren::Backend::AccountService::Instance()->Delete().then(QCoreApplication::instance(), [self, main = mainWindow_] {
        if (self)
            Q_EMIT self->onClosed();
        // Independent of the check on self, so sign-in is shown even if the popup went away before
        // the answer.
        if (const auto window = main.lock())
            window->GetScreenRequests().ShowLogin();
        return true;
    }));
}
