#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/Auth0Delegate.h"
#include "backend/model/AccountEntities.h"
#include "modules/LoadableState/LoadableState.h"

class MainWindowServices;

enum class LoginViewAccessType : int { Default = 0, PrivateRoom = 1 };

// The sign-in screen: an e-mail address goes to the legacy single sign-on when the service says it
// belongs to such an account, else to the identity service's sign-in (both run in the shell's browser
// session); sign-up, a pasted room link and the header's help and alerts besides. AccountAvailable
// once an account results. GUI thread only; the legacy check's continuations use only copies and
// singletons, the result comes back through accountState's watcher.
class LoginViewController : public QQuickItem, public Halvoren::Backend::AuthWebDelegate {
    Q_OBJECT
    QML_ELEMENT
    // The access type as its number, which the document's AccessType enum names.
    Q_PROPERTY(int accessType READ GetAccessTypeValue CONSTANT)
    Q_PROPERTY(bool loginEnabled READ IsLoginEnabled NOTIFY LoginEnabledChanged)
    Q_PROPERTY(LoadableStateBase* accountState READ GetAccountState CONSTANT)
    Q_PROPERTY(QString email READ GetEmail WRITE SetEmail NOTIFY EmailChanged)
    Q_PROPERTY(QString hostname READ GetHostname CONSTANT)
public:
    explicit LoginViewController(QQuickItem* parent = nullptr);
    ~LoginViewController() override;

    static LoginViewController* Create(std::weak_ptr<MainWindowServices> window, QPointer<QQuickItem> parent,
                                       LoginViewAccessType accessType);
    static bool IsValidEmail(const QString& text);

    LoginViewAccessType GetLoginViewAccessType() const { return accessType; }
    int GetAccessTypeValue() const { return static_cast<int>(accessType); }
    bool IsLoginEnabled() const { return !accountState->IsLoading(); }
    LoadableStateBase* GetAccountState() const { return accountState; }
    QString GetEmail() const { return email; }
    void SetEmail(const QString& value);
    QString GetHostname() const;

    // The typed address stays; an empty field takes the last signed-in address.
    void Reset();

    Q_INVOKABLE void cancel();
    Q_INVOKABLE void signUp();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void joinRoomWithLink(const QString& roomLink);
    Q_INVOKABLE void showAlerts() const;
    Q_INVOKABLE void showLiveChatModal() const;
    Q_INVOKABLE void showHelpCenterModal() const;

    bool IsWebViewAvailable() override { return false; }
    void StartWebAuthentication(const QUrl& url, std::function<bool(const QUrl&)> handler) override;

Q_SIGNALS:
    void EmailChanged();
    void LoginEnabledChanged();
    void AccountAvailable(const Halvoren::Backend::AccountInfoEntity& account);
    void OnCancelled();

protected:
    void componentComplete() override;

private:
    void AccountReady();
    void ShowError(const QString& message);
    void RegisterAsWebDelegate();

    std::weak_ptr<MainWindowServices> mainWindow;
    LoginViewAccessType accessType = LoginViewAccessType::Default;
    LoadableState<std::optional<Halvoren::Backend::AccountInfoEntity>>* accountState;
    QString email;
    bool webDelegate = false;
};
