#pragma once

#include <QPointer>

#include <memory>
#include <mutex>
#include <utility>

namespace HalvorenBase {

// Runs body under the lock (released also when body throws) and returns its result.
template <typename Lock, typename Body> decltype(auto) synchronized(Lock& lock, Body&& body)
{
    std::lock_guard guard(lock);
    return std::forward<Body>(body)();
}

// A handler that keeps no object alive: each call asks factory(object) for the handler to run, and
// does nothing once the object is gone (the factory is not called then).
template <typename Object, typename Factory> auto weakify(const std::shared_ptr<Object>& object, Factory factory)
{
    return [weak = std::weak_ptr<Object>(object), factory = std::move(factory)](auto&&... args) {
        if (auto strong = weak.lock())
            factory(strong)(std::forward<decltype(args)>(args)...);
    };
}

template <typename Object, typename Factory> auto weakify(Object* object, Factory factory)
    requires std::is_base_of_v<QObject, Object>
{
    return [weak = QPointer<Object>(object), factory = std::move(factory)](auto&&... args) {
        if (Object* strong = weak.data())
            factory(strong)(std::forward<decltype(args)>(args)...);
    };
}

} // namespace HalvorenBase
