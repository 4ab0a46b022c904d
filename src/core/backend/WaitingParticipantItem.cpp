/*
 * Keeps a waiting participant's fixed identity together with a hidden flag and a wait state that
 * can change. The initials are worked out once, at construction. Each setter signals only a real
 * change, and GetAuthTypeFromString turns the service's text into the enumeration.
 */
#include "backend/WaitingParticipantItem.h"

namespace Halvoren::Backend {

namespace {

// The character at the index, a surrogate pair whole.
QString CharacterAt(const QString& text, qsizetype index)
{
    // The bounds test comes before the look at the next unit, so a lone high surrogate at the end
    // is taken by itself.
    const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate();
    return text.mid(index, pair ? 2 : 1);
}

} // namespace

// The initials are read from name_, since the parameter has been moved from; name_ must therefore
// stay declared before nameInitials_.
WaitingParticipantItem::WaitingParticipantItem(QString id, QString name, QString email, AuthMethodType authMethod)
    : id_(std::move(id)), name_(std::move(name)), nameInitials_(InitialsOf(name_)), email_(std::move(email)),
      authMethod_(authMethod)
{
}

QString WaitingParticipantItem::InitialsOf(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Characters, not bytes: a name that starts with "É" or "Ж" keeps its letter.
    QString initials = CharacterAt(name, 0);
    const qsizetype space = name.indexOf(QLatin1Char(' '));
    // "Ada Lovelace" gives "AL"; "Ada " ends at its space and gives "A".
    if (space >= 0 && space + 1 < name.size())
        initials += CharacterAt(name, space + 1);
    return initials.toUpper();
}

void WaitingParticipantItem::SetHidden(bool hidden)
{
    if (hidden_ == hidden)
        return;
    // Stored before the signal, so that a slot reading the property sees the new value.
    hidden_ = hidden;
    Q_EMIT IsHiddenChanged();
}

void WaitingParticipantItem::SetWaitState(WaitingParticipantState state)
{
    if (waitState_ == state)
        return;
    waitState_ = state;
    Q_EMIT WaitStateChanged();
}

AuthMethodType WaitingParticipantItem::GetAuthTypeFromString(const QString& method)
{
    const QString upper = method.toUpper();
    if (upper == QLatin1String("SSO"))
        return AuthMethodType::SSO;
    if (upper == QLatin1String("GUEST"))
        return AuthMethodType::Guest;
    if (upper == QLatin1String("OKTA"))
        return AuthMethodType::Okta;
    return AuthMethodType::Unauthenticated;
}

} // namespace Halvoren::Backend
