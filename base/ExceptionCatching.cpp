/*
 * Turns a throwing handler into a false return plus an error posted to the main executor.
 */
#include "base/ExceptionCatching.h"

#include <exception>

#include "base/Executor.h"

namespace HalvorenBase::Exception {

bool tryCall(const std::function<void()>& handler, std::function<void(const Error&)> onCatch)
{
    QString domain;
    try {
        handler();
        return true;
    } catch (const std::exception& exception) {
        // Copied now because what() points into the exception, which may be gone when the posted
        // report runs.
        domain = QString::fromUtf8(exception.what());
    } catch (...) {
        domain = QStringLiteral("Unknown error");
    }
    Executor::main()->post([domain, onCatch = std::move(onCatch)] {
        if (onCatch)
            onCatch(Error{domain, -1});
    });
    return false;
}

} // namespace HalvorenBase::Exception
