#pragma once

#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "base/Executor.h"
#include "base/Token.h"

namespace HalvorenBase {

// Publishes values to observers, each called on the executor it named, never inside send().
// A subscription's token holds the channel weakly: releasing or cancelling it removes the observer;
// a delivery already queued then finds the observer gone and does nothing.
// Threads: any thread may subscribe, send, cancel or release; core_->mutex guards the observers and
// is held by send() only while it queues deliveries (no observer code runs under it).
template <typename T> class Channel {
public:
    using Callback = std::function<void(const T&)>;

    Channel() : core_(std::make_shared<Core>()) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    std::shared_ptr<Token> subscribe(std::shared_ptr<Executor> queue, Callback callback)
    {
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            std::lock_guard lock(core_->mutex);
            core_->observers.emplace(key, std::make_shared<Observer>(Observer{std::move(callback), std::move(queue)}));
        }
        return std::make_shared<DeinitToken>([weak = std::weak_ptr<Core>(core_), key] {
            // Taken out under the lock, destroyed outside it (its callback's captures may subscribe).
            std::shared_ptr<Observer> removed;
            if (auto core = weak.lock()) {
                std::lock_guard lock(core->mutex);
                auto found = core->observers.find(key);
                if (found != core->observers.end()) {
                    removed = std::move(found->second);
                    core->observers.erase(found);
                }
            }
        });
    }

    // As above, then queues one call with the initial value; that call is not tied to the token.
    std::shared_ptr<Token> subscribe(std::shared_ptr<Executor> queue, T initial, Callback callback)
    {
        auto token = subscribe(queue, callback);
        queue->post([callback = std::move(callback), initial = std::move(initial)] { callback(initial); });
        return token;
    }

    void send(const T& value)
    {
        std::lock_guard lock(core_->mutex);
        for (const auto& [key, observer] : core_->observers) {
            observer->queue->post([weak = std::weak_ptr<Observer>(observer), value] {
                if (auto live = weak.lock())
                    live->callback(value);
            });
        }
    }

    std::size_t observerCount() const
    {
        std::lock_guard lock(core_->mutex);
        return core_->observers.size();
    }

private:
    struct Observer {
        const Callback callback;
        const std::shared_ptr<Executor> queue;
    };
    struct Core {
        mutable std::recursive_mutex mutex;
        std::map<QString, std::shared_ptr<Observer>> observers;
    };
    std::shared_ptr<Core> core_;
};

} // namespace HalvorenBase
