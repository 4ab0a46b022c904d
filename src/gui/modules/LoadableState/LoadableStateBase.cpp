/*
 * Stores each new state or text before emitting its signal, so a slot that reads back sees current
 * values.
 */
#include "LoadableStateBase.h"

LoadableStateBase::LoadableStateBase(QObject* parent)
    : QObject(parent)
{
}

LoadableStateBase::~LoadableStateBase() = default;

void LoadableStateBase::SetError(const QString& message)
{
    errorMessage = message;
    if (!message.isEmpty())
        MoveTo(Error);
    Q_EMIT ErrorMessageChanged(errorMessage);
}

void LoadableStateBase::MoveTo(State next)
{
    if (state == next)
        return;
    // Read before the overwrite, so leaving Loading is noticed as well.
    const bool wasLoading = state == Loading;
    state = next;
    Q_EMIT StateChanged(state);
    if (wasLoading || state == Loading)
        Q_EMIT IsLoadingChanged();
}
