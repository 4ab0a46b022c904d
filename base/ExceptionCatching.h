#pragma once

#include <QString>

#include <functional>

namespace HalvorenBase {

// A failure caught by tryCall: the exception's message as domain ("Unknown error" for anything that
// is not a std::exception), code -1.
struct Error {
    QString domain;
    int code = -1;
};

namespace Exception {

// Runs handler on the calling thread and catches whatever it throws. Answers whether it returned
// normally; a failure is reported later, on the main thread, to onCatch (when given), in call order.
bool tryCall(const std::function<void()>& handler, std::function<void(const Error&)> onCatch = {});

} // namespace Exception
} // namespace HalvorenBase
