#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace HalvorenBase {

// A cancellation handle: an observation, a registration or anything else that must be undone later.
class Token {
public:
    virtual ~Token() = default;
    virtual bool isCancelled() const = 0;
    virtual void cancel() = 0;
};

// Runs its action at most once, on the first cancel(), under the token's own recursive lock (so an
// action that cancels the same token again returns at once). Releasing it runs nothing.
// Threads: any thread may cancel or read; mutex_ guards the running of the action and the flag's write.
class ActionToken : public Token {
public:
    explicit ActionToken(std::function<void()> action);
    bool isCancelled() const override;
    void cancel() override;

protected:
    // Sets the flag and runs the action under the lock when not yet cancelled.
    void cancelOnce();
    std::recursive_mutex mutex_;

private:
    std::atomic<bool> cancelled_{false};
    std::function<void()> action_;
};

// An ActionToken that also cancels when released.
class DeinitToken : public ActionToken {
public:
    explicit DeinitToken(std::function<void()> action);
    // Cancels the given token, which it keeps alive until then.
    explicit DeinitToken(std::shared_ptr<Token> token);
    ~DeinitToken() override;
};

// Groups tokens: cancel() runs its own action once, then cancels every child in the order added,
// outside its lock (again on a second cancel). A token added after cancel() is cancelled at once.
// Releasing a composite cancels nothing: it only lets go of its children.
class CompositeToken : public ActionToken {
public:
    explicit CompositeToken(std::function<void()> action = {});
    void add(std::shared_ptr<Token> token);
    CompositeToken& operator+=(std::shared_ptr<Token> token);
    void cancel() override;
    std::vector<std::shared_ptr<Token>> tokens();

private:
    std::vector<std::shared_ptr<Token>> tokens_;
};

// A signal connection as a token: cancelling or releasing it disconnects, once.
class NotificationToken : public ActionToken {
public:
    explicit NotificationToken(QMetaObject::Connection connection);
    explicit NotificationToken(std::function<void()> action);
    ~NotificationToken() override;
};

// Observes a signal: on the context object's thread when one is given (queued when that is not the
// emitting thread), otherwise on the emitting thread. The returned token ends the observation.
template <typename Sender, typename Signal, typename Handler>
std::shared_ptr<NotificationToken> observe(const Sender* sender, Signal signal, const QObject* context,
                                           Handler handler)
{
    QMetaObject::Connection connection = context ? QObject::connect(sender, signal, context, std::move(handler))
                                                 : QObject::connect(sender, signal, std::move(handler));
    return std::make_shared<NotificationToken>(connection);
}

} // namespace HalvorenBase
