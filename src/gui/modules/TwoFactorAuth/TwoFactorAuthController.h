#pragma once

#include <memory>
#include <string>

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include "modules/LoadableState/LoadableState.h"

class DigitCodeInputController;
class MainWindowServices;

// The two-factor code entry of a room: the sixth typed digit sends the code for the room, every edit
// starts over, and an accepted code emits CodeVerified. GUI thread only; the request's outcome comes
// back through mfaState's watcher.
class TwoFactorAuthController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadableStateBase* mfaState READ GetMfaState CONSTANT)
public:
    explicit TwoFactorAuthController(QQuickItem* parent = nullptr);

    static TwoFactorAuthController* Create(std::shared_ptr<MainWindowServices> window, QPointer<QQuickItem> parent,
                                           const std::string& roomHash);

    LoadableStateBase* GetMfaState() const { return mfaState; }
    // Connected to the code input: any edit resets the state; a whole code is sent.
    void CodeChanged(const QString& code);

    Q_INVOKABLE void verify();
    Q_INVOKABLE void cancel() { Q_EMIT OnCancelled(); }

Q_SIGNALS:
    void CodeVerified();
    void OnCancelled();

protected Q_SLOTS:
    void componentComplete() override;

private:
    QPointer<DigitCodeInputController> codeInput;
    LoadableState<bool>* mfaState;
    std::string roomHash;
};

// The two-factor set-up offer of a room: one button asks the service to start the activation, whose
// instructions come by e-mail. GUI thread only.
class TwoFactorAuthSetupController : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LoadableStateBase* mfaState READ GetMfaState CONSTANT)
public:
    explicit TwoFactorAuthSetupController(QQuickItem* parent = nullptr);

    static TwoFactorAuthSetupController* Create(std::shared_ptr<MainWindowServices> window, QPointer<QQuickItem> parent);

    LoadableStateBase* GetMfaState() const { return mfaState; }

    Q_INVOKABLE void setupMfa();
    Q_INVOKABLE void cancel() { Q_EMIT OnCancelled(); }

Q_SIGNALS:
    void SetupComplete();
    void OnCancelled();

protected Q_SLOTS:
    void componentComplete() override;

private:
    LoadableState<bool>* mfaState;
};
