/*
 * Declares the item behind the guest sign-in form, with the properties and invokable methods its
 * QML document uses. Edits arrive through the two writable properties, and each change of text
 * resets accountState and signals both the field and loginEnabled. The request's progress lives in
 * accountState, which the document can read directly.
 */
#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"
#include "modules/LoadableState/LoadableState.h"

class MainWindowServices;

// The guest sign-in screen: a display name and an e-mail address become a guest account
// (AccountAvailable); the person may ask for the full sign-in or give up instead. GUI thread only; the
// result comes back through accountState's watcher.
class GuestLoginViewController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loginEnabled READ IsLoginEnabled NOTIFY LoginEnabledChanged)
    Q_PROPERTY(LoadableStateBase* accountState READ GetAccountState CONSTANT)
    Q_PROPERTY(QString displayName READ GetDisplayName WRITE SetDisplayName NOTIFY DisplayNameChanged)
    Q_PROPERTY(QString email READ GetEmail WRITE SetEmail NOTIFY EmailChanged)
public:
    explicit GuestLoginViewController(QQuickItem* parent = nullptr);

    static GuestLoginViewController* Create(std::weak_ptr<MainWindowServices> window, QPointer<QQuickItem> parent);

    // Derived from both texts and the loading state, so a change to any of the three must emit
    // LoginEnabledChanged or bindings go stale.
    bool IsLoginEnabled() const;
    LoadableStateBase* GetAccountState() const { return accountState; }
    QString GetEmail() const { return email; }
    // A new address resets accountState, which drops the outcome of the previous attempt; an equal
    // one does nothing.
    void SetEmail(const QString& value);
    QString GetDisplayName() const { return displayName; }
    void SetDisplayName(const QString& value);

    // Only emits OnSignInRequested; opening the full sign-in is up to the listener.
    Q_INVOKABLE void signIn();
    // An address of the wrong form ends as an error in accountState, without a call to the
    // service.
    Q_INVOKABLE void guestSignIn();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void showLiveChatModal() const;
    Q_INVOKABLE void showHelpCenterModal() const;
    Q_INVOKABLE void showAlerts() const;

Q_SIGNALS:
    void DisplayNameChanged();
    void EmailChanged();
    void LoginEnabledChanged();
    void AccountAvailable(const Halvoren::Backend::AccountInfoEntity& account);
    void OnSignInRequested();
    void OnCancelled();

protected Q_SLOTS:
    void componentComplete() override;

private:
    // Emits AccountAvailable only when accountState really holds an account.
    void AccountReady();
    void ShowError(const QString& message);

    // Weak, so this screen does not keep the window alive; each use locks it and does nothing when
    // it is gone.
    std::weak_ptr<MainWindowServices> mainWindow;
    // Created in the constructor with this item as parent and never replaced, which is why its
    // property can be CONSTANT.
    LoadableState<std::optional<Halvoren::Backend::AccountInfoEntity>>* accountState;
    // Found by object name in componentComplete; null when the document has no such item.
    QPointer<QQuickItem> displayNameInput;
    QString displayName;
    QString email;
};
