#pragma once

#include <QObject>
#include <QString>

namespace Halvoren::Backend {

// The backend namespace's one meta-object (a second Q_NAMESPACE here would clash at link time):
// further enumerations QML reads join it in this header.
Q_NAMESPACE

// How a waiting participant signed in.
enum class AuthMethodType : int {
    Unauthenticated = 0,
    SSO = 1,
    Guest = 2,
    Okta = 3,
};
Q_ENUM_NS(AuthMethodType)

// Where a request to be admitted stands.
enum class WaitingParticipantState : int {
    Waiting = 0,
    Approved = 1, // admitted, or the lockdown ended
    Denied = 2,
    Left = 3, // left the lobby before an answer
};
Q_ENUM_NS(WaitingParticipantState)

// One participant waiting in the lobby of a locked-down room. Made by the moderation service and
// shared with the GUI's lists; only the hidden flag and the wait state change. Main thread.
class WaitingParticipantItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ GetId CONSTANT)
    Q_PROPERTY(QString name READ GetName CONSTANT)
    Q_PROPERTY(QString nameInitials READ GetNameInitials CONSTANT)
    Q_PROPERTY(QString email READ GetEmail CONSTANT)
    Q_PROPERTY(Halvoren::Backend::AuthMethodType authenticationMethod READ GetAuthMethod CONSTANT)
    Q_PROPERTY(Halvoren::Backend::WaitingParticipantState waitState READ GetWaitState NOTIFY WaitStateChanged)
    Q_PROPERTY(bool hide READ IsHidden NOTIFY IsHiddenChanged)
public:
    WaitingParticipantItem(QString id, QString name, QString email, AuthMethodType authMethod);

    QString GetId() const { return id_; }
    QString GetName() const { return name_; }
    QString GetNameInitials() const { return nameInitials_; }
    QString GetEmail() const { return email_; }
    AuthMethodType GetAuthMethod() const { return authMethod_; }
    WaitingParticipantState GetWaitState() const { return waitState_; }
    bool IsHidden() const { return hidden_; }

    void SetHidden(bool hidden);
    void SetWaitState(WaitingParticipantState state);

    // "sso", "guest" and "okta" in any letter case; anything else is unauthenticated.
    static AuthMethodType GetAuthTypeFromString(const QString& method);
    // The first character and the one after the first space, upper-cased.
    static QString InitialsOf(const QString& name);

Q_SIGNALS:
    void IsHiddenChanged();
    void WaitStateChanged();

private:
    const QString id_;
    const QString name_;
    const QString nameInitials_;
    const QString email_;
    const AuthMethodType authMethod_;
    bool hidden_ = false;
    WaitingParticipantState waitState_ = WaitingParticipantState::Waiting;
};

} // namespace Halvoren::Backend
