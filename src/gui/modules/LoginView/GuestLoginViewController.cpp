/*
 * Turns a typed name and address into a guest account. The setters feed email and displayName,
 * guestSignIn checks the address and hands the service's future to accountState, and
 * accountState's signals lead to AccountReady or ShowError. Those signals are connected in
 * componentComplete, once the fields have been filled from the account service. The remaining
 * methods pass requests on to the window or to whoever listens to this item's signals.
 */
#include "GuestLoginViewController.h"

#include "DesktopServices.h"
#include "LoginViewController.h"
#include "backend/AccountService.h"
#include "log/Logger.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

// accountState is a child of this item, so Qt's object tree deletes it.
GuestLoginViewController::GuestLoginViewController(QQuickItem* parent)
    : QQuickItem(parent)
    , accountState(new LoadableState<std::optional<Halvoren::Backend::AccountInfoEntity>>(this))
{
}

GuestLoginViewController* GuestLoginViewController::Create(std::weak_ptr<MainWindowServices> window, QPointer<QQuickItem> parent)
{
    return GUI::CreateInScene<GuestLoginViewController>(
        window, QStringLiteral("components/LoginView/GuestLoginView.qml"), parent.data(),
        [window](GuestLoginViewController* controller) { controller->mainWindow = window; });
}

void GuestLoginViewController::componentComplete()
{
    QQuickItem::componentComplete();
    displayNameInput = findChild<QQuickItem*>(QStringLiteral("displayNameInput"));
    const auto accounts = Halvoren::Backend::AccountService::Instance();
    // The setters run before the connections below, so the resets they make do not reach
    // AccountReady or ShowError.
    SetEmail(QString::fromStdString(accounts->GetLastLoggedEmail()));
    SetDisplayName(QString::fromStdString(accounts->GetDisplayName()));
    if (displayNameInput)
        displayNameInput->forceActiveFocus();
    connect(accountState, &LoadableStateBase::ValueLoaded, this, &GuestLoginViewController::AccountReady);
    connect(accountState, &LoadableStateBase::ErrorMessageChanged, this, &GuestLoginViewController::ShowError);
    connect(accountState, &LoadableStateBase::StateChanged, this, &GuestLoginViewController::LoginEnabledChanged);
}

bool GuestLoginViewController::IsLoginEnabled() const
{
    // While a request is loading the login is disabled, even with both fields filled.
    return !displayName.isEmpty() && !email.isEmpty() && !accountState->IsLoading();
}

void GuestLoginViewController::SetEmail(const QString& value)
{
    // Writing back the same text stops here: it emits nothing and leaves a shown result or a
    // running request alone.
    if (value == email)
        return;
    // The state belongs to an attempt with the old address, so it is reset before the new one is
    // stored.
    accountState->Reset();
    email = value;
    Q_EMIT EmailChanged();
    Q_EMIT LoginEnabledChanged();
}

void GuestLoginViewController::SetDisplayName(const QString& value)
{
    if (value == displayName)
        return;
    accountState->Reset();
    displayName = value;
    Q_EMIT DisplayNameChanged();
    Q_EMIT LoginEnabledChanged();
}

void GuestLoginViewController::guestSignIn()
{
    // The enabled test only asks for text in the field; the form of the address is checked here,
    // before the service is called.
    if (!LoginViewController::IsValidEmail(email)) {
        accountState->SetError(QStringLiteral("Please enter a valid email address."));
        return;
    }
    accountState->PerformAction(
        Halvoren::Backend::AccountService::Instance()
            ->GuestLogin(email.toStdString(), displayName.toStdString())
            .then(QtFuture::Launch::Sync, [](const Halvoren::Backend::AccountInfoEntity& account) {
                // accountState holds an optional account, so the plain entity is wrapped to match
                // its type.
                return std::optional<Halvoren::Backend::AccountInfoEntity>(account);
            }));
}

void GuestLoginViewController::AccountReady()
{
    const auto& value = accountState->GetValue();
    // The value is an optional inside an optional; both levels must be engaged before the double
    // dereference.
    if (value && *value)
        Q_EMIT AccountAvailable(**value);
    Q_EMIT LoginEnabledChanged();
}

void GuestLoginViewController::ShowError(const QString& message)
{
    // The error message can also change to empty, which is no error to log or show.
    if (message.isEmpty())
        return;
    LOG(Halvoren::Logger::Error, "Auth", "Guest login error: %s", message.toUtf8().constData());
    // The window is held weakly, so the toast is skipped when the window is gone.
    if (const auto window = mainWindow.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
    Q_EMIT LoginEnabledChanged();
}

void GuestLoginViewController::signIn()
{
    Q_EMIT OnSignInRequested();
}

void GuestLoginViewController::cancel()
{
    Q_EMIT OnCancelled();
}

void GuestLoginViewController::showLiveChatModal() const
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowSupportChat({}, {});
}

void GuestLoginViewController::showHelpCenterModal() const
{
    DesktopServices::OpenSupportURL();
}

void GuestLoginViewController::showAlerts() const
{
    if (const auto window = mainWindow.lock())
        window->OpenAlertsModal();
}
