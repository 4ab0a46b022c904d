/*
 * Loads the sign-in screen into the main window's scene and runs the account service's sign-in
 * from it. signIn starts the request without an address, and the outcome comes back on the
 * controller's thread as AccountAvailable or SignInFailed.
 */
#include "LoginViewController.h"

#include <QFuture>

#include "QmlItems.h"
#include "backend/AccountService.h"
#include "log/Logger.h"
#include "windows/MainWindow/MainWindow.h"

LoginViewController* LoginViewController::Create(std::weak_ptr<MainWindow> window, QPointer<QQuickItem> parent,
                                                 LoginViewAccessType)
{
    if (!parent)
        return nullptr;
    return MainWindow::CreateInScene<LoginViewController>(window, QStringLiteral("components/Login/LoginView.qml"), parent.data());
}

void LoginViewController::signIn()
{
    // The continuations hold this guarded pointer instead of a bare one and test it before they
    // emit.
    QPointer<LoginViewController> guard(this);
    Halvoren::Backend::AccountService::Instance()
        ->LogInOrSignUp(std::nullopt)
        .then(this,
              [guard](const Halvoren::Backend::AccountInfoEntity& account) {
                  if (guard)
                      Q_EMIT guard->AccountAvailable(account);
              })
        .onFailed(this, [guard](const std::exception& error) {
            LOG(Halvoren::Logger::Info, "Login", "Sign-in ended without an account: %s", error.what());
            if (guard)
                Q_EMIT guard->SignInFailed(QString::fromUtf8(error.what()));
        })
        .onFailed(this, [guard] {
            // Takes failures that are not a std::exception, which the handler above does not
            // match; there is no text to pass on, so the reason is empty.
            if (guard)
                Q_EMIT guard->SignInFailed(QString());
        });
}
