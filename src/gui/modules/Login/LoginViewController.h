#pragma once

#include <memory>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"

class MainWindow;

enum class LoginViewAccessType : int { Default = 0, PrivateRoom = 1 };

// The sign-in screen. This form offers the identity service's sign-in in the desktop's browser (the
// shell runs it) and nothing else. GUI thread only.
class LoginViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    static LoginViewController* Create(std::weak_ptr<MainWindow> window, QPointer<QQuickItem> parent,
                                       LoginViewAccessType accessType);

    Q_INVOKABLE void signIn();

Q_SIGNALS:
    void AccountAvailable(const Halvoren::Backend::AccountInfoEntity& account);
    // A sign-in that ended without an account (cancelled or failed), with the reason.
    void SignInFailed(const QString& reason);
};
