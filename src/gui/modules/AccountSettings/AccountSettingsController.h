#pragma once

#include <memory>

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "backend/model/AccountEntities.h"
#include "modules/LoadableState/LoadableState.h"

class MainWindowServices;

// The account settings popup (AccountSettingsModal.qml): rename, password-reset and two-factor
// e-mails, account deletion. Every request runs through settingsState, whose loading flag disables the
// popup and whose error becomes a toast. The opener removes the popup on onClosed; after a deletion
// the popup asks to be closed and the window goes to sign-in, as the account no longer exists.
// GUI thread only; continuations reach the controller through a guarded pointer.
class AccountSettingsController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString displayName READ GetDisplayName WRITE SetDisplayName NOTIFY DisplayNameChanged)
    Q_PROPERTY(bool saveEnabled READ GetSaveEnabled NOTIFY SaveEnabledChanged)
    Q_PROPERTY(bool resetPasswordAvailable READ GetResetPasswordAvailable NOTIFY ResetPasswordAvailableChanged)
    Q_PROPERTY(bool activateMfaAvailable READ GetActivateMfaAvailable NOTIFY ActivateMfaAvailableChanged)
    Q_PROPERTY(bool deactivateMfaAvailable READ GetDeactivateMfaAvailable NOTIFY DeactivateMfaAvailableChanged)
    Q_PROPERTY(LoadableStateBase* settingsState READ GetSettingsState CONSTANT)
    Q_PROPERTY(LoadableStateBase* accountState READ GetAccountState CONSTANT)
public:
    explicit AccountSettingsController(QQuickItem* parent = nullptr);

    static QQuickItem* Create(std::shared_ptr<MainWindowServices> mainWindow);
    static QQuickItem* CreatePopup(std::shared_ptr<MainWindowServices> mainWindow);

    QString GetDisplayName() const { return displayName; }
    void SetDisplayName(const QString& name);
    bool GetSaveEnabled() const;
    bool GetResetPasswordAvailable() const { return resetPasswordAvailable; }
    bool GetActivateMfaAvailable() const { return activateMfaAvailable; }
    bool GetDeactivateMfaAvailable() const { return deactivateMfaAvailable; }
    LoadableStateBase* GetSettingsState() const { return settingsState; }
    LoadableStateBase* GetAccountState() const { return accountState; }

    void AccountInfoLoaded(const Halvoren::Backend::AccountInfoEntity& account);
    void ShowError(const QString& message);

    Q_INVOKABLE void saveDisplayName();
    Q_INVOKABLE void resetPassword();
    Q_INVOKABLE void activateMfa();
    Q_INVOKABLE void deactivateMfa();
    Q_INVOKABLE void deleteAccount();

Q_SIGNALS:
    void DisplayNameChanged();
    void SaveEnabledChanged();
    void ResetPasswordAvailableChanged();
    void ActivateMfaAvailableChanged();
    void DeactivateMfaAvailableChanged();
    void onClosed();

protected:
    void componentComplete() override;

private:
    void RequestEmail(QFuture<void> request, const QString& message);

    QString savedDisplayName;
    QString displayName;
    bool resetPasswordAvailable = false;
    bool activateMfaAvailable = false;
    bool deactivateMfaAvailable = false;
    LoadableState<bool>* settingsState;
    LoadableState<Halvoren::Backend::AccountInfoEntity>* accountState;
    // The window the popup was made in: its toasts and the way back to sign-in.
    std::weak_ptr<MainWindowServices> mainWindow_;
};
