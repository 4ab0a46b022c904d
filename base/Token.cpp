/*
 * Implements the tokens on one primitive, cancelOnce(), which the cancel() methods and the
 * releasing destructors share. The recursive mutex orders cancelling against adding children.
 */
#include "base/Token.h"

namespace HalvorenBase {

ActionToken::ActionToken(std::function<void()> action) : action_(std::move(action)) {}

bool ActionToken::isCancelled() const
{
    return cancelled_.load();
}

void ActionToken::cancel()
{
    cancelOnce();
}

void ActionToken::cancelOnce()
{
    std::lock_guard lock(mutex_);
    if (cancelled_.load())
        return;
    // Set before the action runs, so a nested cancel() returns early and an action that throws is
    // not run again.
    cancelled_.store(true);
    if (action_)
        action_();
}

DeinitToken::DeinitToken(std::function<void()> action) : ActionToken(std::move(action)) {}

DeinitToken::DeinitToken(std::shared_ptr<Token> token)
    : ActionToken([token = std::move(token)] {
          if (token)
              token->cancel();
      })
{
}

DeinitToken::~DeinitToken()
{
    // Runs here, while the base's mutex and action still exist.
    cancelOnce();
}

CompositeToken::CompositeToken(std::function<void()> action) : ActionToken(std::move(action)) {}

void CompositeToken::add(std::shared_ptr<Token> token)
{
    if (!token)
        return;
    std::lock_guard lock(mutex_);
    // Checked under the lock cancelOnce() holds while setting the flag: a token is either listed
    // before cancel() copies the children or cancelled here, so none slips between.
    if (isCancelled()) {
        token->cancel();
        return;
    }
    tokens_.push_back(std::move(token));
}

CompositeToken& CompositeToken::operator+=(std::shared_ptr<Token> token)
{
    add(std::move(token));
    return *this;
}

void CompositeToken::cancel()
{
    cancelOnce();
    // The children are cancelled after the lock is released; a copy, since an add() may come meanwhile
    // (it sees the flag and cancels its token itself).
    for (const auto& token : tokens())
        token->cancel();
}

std::vector<std::shared_ptr<Token>> CompositeToken::tokens()
{
    std::lock_guard lock(mutex_);
    return tokens_;
}

NotificationToken::NotificationToken(QMetaObject::Connection connection)
    : ActionToken([connection] { QObject::disconnect(connection); })
{
}

NotificationToken::NotificationToken(std::function<void()> action) : ActionToken(std::move(action)) {}

NotificationToken::~NotificationToken()
{
    cancelOnce();
}

} // namespace HalvorenBase
