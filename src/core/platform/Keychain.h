#pragma once

#include <string>

namespace Halvoren {

// Secrets kept by the system's secret store (the Secret Service on Linux): one item per name,
// optionally narrowed by an access group. Secrets never reach a log. Any thread; no shared state.
class Keychain {
public:
    // Replaces any item of that name in one step: a failed store keeps the old secret.
    static bool StoreSecret(const std::string& secret, const std::string& name, const std::string& accessGroup);
    // On success sets reference to the name, which the caller keeps in its configuration.
    static bool StoreSecret(const std::string& secret, const std::string& name, std::string& reference);
    // Leaves secret unchanged when no item is found.
    static bool RetrieveSecret(const std::string& name, const std::string& accessGroup, std::string& secret);
    static bool RetrieveSecret(const std::string& name, std::string& secret);
    // True also when there was no such item.
    static bool EraseSecret(const std::string& name, const std::string& accessGroup);
};

} // namespace Halvoren
