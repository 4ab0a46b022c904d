/*
 * Runs the full sign-in screen: it picks the sign-in route for an address, follows the request and
 * reports the account. signIn and signUp both reset accountState, register this item as the web
 * delegate and then give accountState one future to watch. Its signals, connected in
 * componentComplete, lead to AccountReady or ShowError. The registration must be undone before
 * this item dies, which the destructor does.
 */
#include "LoginViewController.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "DesktopServices.h"
#include "NativeUICaller.h"
#include "backend/AccountService.h"
#include "backend/Auth0Service.h"
#include "backend/BackendAPIService.h"
#include "log/Logger.h"
#include "modules/LinkHandler/LinkUserActivity.h"
#include "MainWindowServices.h"
#include "modules/ToastNotifications/ToastNotification.h"

namespace {

using AccountFuture = QFuture<Halvoren::Backend::AccountInfoEntity>;

// Wraps the account in an optional, the type accountState holds; a failure of the incoming future
// skips the lambda and passes through to the result.
QFuture<std::optional<Halvoren::Backend::AccountInfoEntity>> Engaged(AccountFuture account)
{
    return account.then(QtFuture::Launch::Sync, [](const Halvoren::Backend::AccountInfoEntity& entity) {
        return std::optional<Halvoren::Backend::AccountInfoEntity>(entity);
    });
}

// Shared by the normal route and the fallback after a failed check, so both start the same
// sign-in.
AccountFuture IdentitySignIn(const std::string& address)
{
    return Halvoren::Backend::AccountService::Instance()->LogInOrSignUp(address);
}

} // namespace

LoginViewController::LoginViewController(QQuickItem* parent)
    : QQuickItem(parent)
    , accountState(new LoadableState<std::optional<Halvoren::Backend::AccountInfoEntity>>(this))
{
    // loginEnabled is derived from the loading state, so each state change has to be announced as
    // a possible change of it.
    connect(accountState, &LoadableStateBase::StateChanged, this, &LoginViewController::LoginEnabledChanged);
}

// Only an item that registered itself clears the delegate; one that never started a sign-in leaves
// it as it is.
LoginViewController::~LoginViewController()
{
    // The identity client keeps a plain pointer to its web delegate.
    if (webDelegate)
        Halvoren::Backend::Auth0Service::Instance()->SetWebDelegate(nullptr);
}

LoginViewController* LoginViewController::Create(std::weak_ptr<MainWindowServices> window, QPointer<QQuickItem> parent,
                                                 LoginViewAccessType accessType)
{
    if (!parent)
        return nullptr;
    return GUI::CreateInScene<LoginViewController>(
        window, QStringLiteral("components/LoginView/LoginView.qml"), parent.data(),
        [window, accessType](LoginViewController* controller) {
            // The window stays a weak pointer, so the screen does not prolong its life.
            controller->mainWindow = window;
            controller->accessType = accessType;
        });
}

bool LoginViewController::IsValidEmail(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\\.[a-zA-Z0-9-.]+$"));
    return pattern.match(text).hasMatch();
}

void LoginViewController::componentComplete()
{
    QQuickItem::componentComplete();
    // Connected before Reset, which may set the address and so touch accountState.
    connect(accountState, &LoadableStateBase::ValueLoaded, this, &LoginViewController::AccountReady);
    connect(accountState, &LoadableStateBase::ErrorMessageChanged, this, &LoginViewController::ShowError);
    Reset();
}

void LoginViewController::SetEmail(const QString& value)
{
    // An equal value changes nothing, which matters to Reset: it often passes the current address
    // back in.
    if (value == email)
        return;
    accountState->Reset();
    email = value;
    Q_EMIT EmailChanged();
    Q_EMIT LoginEnabledChanged();
}

QString LoginViewController::GetHostname() const
{
    return QString::fromStdString(Halvoren::Backend::Auth0Service::Instance()->domain);
}

void LoginViewController::Reset()
{
    const QString address = !email.isEmpty()
                                ? email
                                : QString::fromStdString(Halvoren::Backend::AccountService::Instance()->GetLastLoggedEmail());
    SetEmail(address);
}

void LoginViewController::RegisterAsWebDelegate()
{
    // The flag is set together with the pointer, because the destructor relies on it to know that
    // there is a registration to undo.
    Halvoren::Backend::Auth0Service::Instance()->SetWebDelegate(this);
    webDelegate = true;
}

void LoginViewController::signIn()
{
    // Done before the check, so a refused address also starts from a reset state and not from the
    // previous attempt's.
    accountState->Reset();
    if (!IsValidEmail(email)) {
        accountState->SetError(QStringLiteral("Please enter a valid email address."));
        return;
    }
    // Must come before the request starts, as the identity client may need the delegate while it
    // runs.
    RegisterAsWebDelegate();
    const std::string address = email.toStdString();
    // The address stays out of the log: it names the person.
    QFuture<AccountFuture> chosen =
        Halvoren::Backend::BackendAPIService::Instance()
            ->IsLegacySSOAccount(address)
            .then(QtFuture::Launch::Sync,
                  [address](bool legacy) {
                      // Both branches return an account future, so the continuation yields a
                      // future inside a future. The address is captured by copy because the check
                      // can finish after signIn has returned.
                      if (!legacy)
                          return IdentitySignIn(address);
                      LOG(Halvoren::Logger::Info, "Auth", "Logging in with legacy SSO account");
                      return Halvoren::Backend::AccountService::Instance()->LegacySSOLogin(
                          address, [](const Halvoren::Backend::SSOAuthSessionParameters& parameters) {
                              NativeUICaller::Instance()->LegacySSOAuthentication(parameters);
                          });
                  })
            .onFailed([address] {
                // A failed check does not end the sign-in: the address goes the identity service's
                // way, as if it were no legacy account. A failure of the chosen sign-in itself is
                // not caught here, since it sits in the inner future.
                LOG(Halvoren::Logger::Error, "Auth", "Legacy SSO check failed for account");
                return IdentitySignIn(address);
            });
    // unwrap flattens the nested future, so accountState sees loading until the inner sign-in ends
    // and receives that one's account or failure.
    accountState->PerformAction(Engaged(chosen.unwrap()));
}

void LoginViewController::signUp()
{
    accountState->Reset();
    RegisterAsWebDelegate();
    // No address is passed and none is checked, so sign-up works with an empty or half-typed
    // field.
    accountState->PerformAction(Engaged(Halvoren::Backend::AccountService::Instance()->LogInOrSignUp(std::nullopt)));
}

void LoginViewController::cancel()
{
    Reset();
    Q_EMIT OnCancelled();
}

void LoginViewController::AccountReady()
{
    const auto& value = accountState->GetValue();
    // Nothing is emitted unless both optional levels are engaged.
    if (value && *value)
        Q_EMIT AccountAvailable(**value);
}

void LoginViewController::ShowError(const QString& message)
{
    // A change to an empty message only clears the error, so there is nothing to log or show.
    if (message.isEmpty())
        return;
    LOG(Halvoren::Logger::Error, "Auth", "Login error: %s", message.toUtf8().constData());
    if (const auto window = mainWindow.lock())
        window->ShowToast(ToastNotification{Toast::Type::Error, {}, message, false}, false);
}

void LoginViewController::joinRoomWithLink(const QString& roomLink)
{
    const auto window = mainWindow.lock();
    if (!window)
        return;
    // Text that is not a link of the product yields an empty optional and is ignored without a
    // message.
    if (const auto link = Halvoren::LinkUserActivity::Create(roomLink.toStdString()))
        window->GetScreenRequests().FollowLink(*link);
}

void LoginViewController::showAlerts() const
{
    if (const auto window = mainWindow.lock())
        window->OpenAlertsModal();
}

void LoginViewController::showLiveChatModal() const
{
    if (const auto window = mainWindow.lock())
        window->GetScreenRequests().ShowSupportChat({}, {});
}

void LoginViewController::showHelpCenterModal() const
{
    DesktopServices::OpenSupportURL();
}

// Hands the page to the desktop's default browser; nothing is shown inside this window.
void LoginViewController::StartWebAuthentication(const QUrl& url, std::function<bool(const QUrl&)>)
{
    LOG(Halvoren::Logger::Warning, "Auth", "Web view not available, falling back to browser for login");
    QDesktopServices::openUrl(url);
}
