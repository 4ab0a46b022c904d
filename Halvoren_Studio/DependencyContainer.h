#pragma once

#include <any>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

#include "base/Token.h"

// A small service locator: one value per type, registered under the type and resolved by it. The
// shared container lives for the process; further containers made with the constructor are separate.
// No lock: its operations are not to run concurrently (only making the shared one is thread-safe).
class DependencyContainer {
public:
    DependencyContainer() = default;

    template <typename T> void add(T value) { dependencies[std::type_index(typeid(T))] = std::move(value); }
    template <typename T> void remove() { dependencies.erase(std::type_index(typeid(T))); }
    template <typename T> bool contains() const { return dependencies.count(std::type_index(typeid(T))) != 0; }
    template <typename T> T get() const
    {
        const auto found = dependencies.find(std::type_index(typeid(T)));
        const T* value = found == dependencies.end() ? nullptr : std::any_cast<T>(&found->second);
        if (!value) {
            // Resolving what was never registered is a fault of the caller's.
            std::fprintf(stderr, "DependencyContainer: %s is not registered\n", typeid(T).name());
            std::abort();
        }
        return *value;
    }

    // The shared container's operations. A value registered again replaces the one before.
    template <typename T> static void registerValue(T value) { shared()->add<T>(std::move(value)); }
    // As registerValue; cancelling or releasing the token (the first of them) removes the type's
    // entry, whatever value it holds then.
    template <typename T> static std::shared_ptr<HalvorenBase::Token> registerInScope(T value)
    {
        registerValue<T>(std::move(value));
        std::weak_ptr<DependencyContainer> container = shared();
        return std::make_shared<HalvorenBase::DeinitToken>([container] {
            if (const auto locked = container.lock())
                locked->remove<T>();
        });
    }
    template <typename T> static T resolve() { return shared()->get<T>(); }
    template <typename T> static bool isRegistered() { return shared()->contains<T>(); }

    static std::shared_ptr<DependencyContainer> shared()
    {
        static const std::shared_ptr<DependencyContainer> container = std::make_shared<DependencyContainer>();
        return container;
    }

private:
    std::unordered_map<std::type_index, std::any> dependencies;
};

// A member that takes its value from the shared container when the enclosing object is made; the type
// must be registered by then. Assigning changes only this member.
template <typename T> class Dependency {
public:
    Dependency() : wrappedValue(DependencyContainer::resolve<T>()) {}
    T wrappedValue;
};
