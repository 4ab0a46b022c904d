#pragma once

#include <memory>
#include <utility>

#include <QCoreApplication>

namespace Halvoren::Backend {

// The one instance of a process-wide backend service, made on first use on the main thread and
// released when the application object is destroyed, not among the static destructors after main.
// The services own the HTTP client, whose network access manager runs a thread of its own: ended
// after the application object, that thread closed its TLS connections without the application's
// TLS backend, in the middle of the exit handlers that take down Qt's and OpenSSL's global state.
template <class Service>
std::shared_ptr<Service> ServiceInstance()
{
    static std::shared_ptr<Service> instance;
    if (!instance) {
        instance = std::make_shared<Service>();
        // Called from the application object's destructor; whoever still holds the service keeps it.
        qAddPostRoutine([] { std::exchange(instance, nullptr); });
    }
    return instance;
}

} // namespace Halvoren::Backend
