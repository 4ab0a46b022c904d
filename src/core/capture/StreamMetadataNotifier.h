#pragma once

#include <functional>
#include <mutex>
#include <optional>

namespace Halvoren {

namespace Stream {

// Reports a source's signal description to one observer: after every forced report, and otherwise
// only when the value changes. A new observer hears the last value at once. The caller serialises
// Report; mutex_ guards the observer, which is called with it held and must not call back in.
template <typename T>
class StreamMetadataNotifier {
public:
    using Callback = std::function<void(T)>;

    void SetCallback(const Callback& callback)
    {
        std::lock_guard lock(mutex_);
        callback_ = callback;
        if (callback_ && last_)
            callback_(*last_);
    }
    // Stores the value; calls the observer unless the value is the last one and not forced.
    void Report(const T& value, bool force)
    {
        if (!force && last_ && *last_ == value)
            return;
        last_ = value;
        std::lock_guard lock(mutex_);
        if (callback_)
            callback_(value);
    }

private:
    std::mutex mutex_;
    Callback callback_;
    std::optional<T> last_;
};

} // namespace Stream

} // namespace Halvoren
