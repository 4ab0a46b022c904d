#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace HalvorenBase {

// How the running application was installed. A store delivers the updates when the process runs in
// a Flatpak or a Snap; then the application must not update itself.
class App {
public:
    // Where the checks look: the file system's root and the environment (a test's fake ones).
    struct Environment {
        QString root = QStringLiteral("/");
        std::function<std::optional<QString>(const char*)> variable;
        static Environment current();
    };

    // True when the store's marker file (the Flatpak's /.flatpak-info, the Snap's meta/snap.yaml)
    // can be reached; computed anew on every call.
    static bool isInstalledFromAppStore(const Environment& environment = Environment::current());
    static bool isSandboxed(const Environment& environment = Environment::current());
};

} // namespace HalvorenBase
