#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace HalvorenBase {

// What can be closed; closeHandle() may throw.
class ClosableProtocol {
public:
    virtual ~ClosableProtocol() = default;
    virtual void closeHandle() = 0;
};

inline void closeHandle(ClosableProtocol* closable)
{
    if (closable)
        closable->closeHandle();
}
// A window closes by closing it.
inline void closeHandle(QWidget* window)
{
    if (window)
        window->close();
}
template <typename T> void closeHandle(const std::shared_ptr<T>& value)
{
    closeHandle(value.get());
}
template <typename T> void closeHandle(const QPointer<T>& value)
{
    closeHandle(value.data());
}
template <typename T> void closeHandle(const std::optional<T>& value)
{
    if (value)
        closeHandle(*value);
}

namespace AutoClosingDetail {
template <typename T> void closeQuietly(const T& value) noexcept
{
    try {
        closeHandle(value);
    } catch (...) {
        // A failing close changes nothing for the holder.
    }
}
} // namespace AutoClosingDetail

// Holds a closable value strongly; a new value replaces it and closes the one held before
// (stored first, closed after). Destroying the holder closes what it holds. Main thread only.
template <typename T> class AutoClosing {
public:
    explicit AutoClosing(T value = {}) : value_(std::move(value)) {}
    AutoClosing(const AutoClosing&) = delete;
    AutoClosing& operator=(const AutoClosing&) = delete;
    ~AutoClosing() { AutoClosingDetail::closeQuietly(value_); }

    const T& get() const { return value_; }
    void set(T value)
    {
        T previous = std::move(value_);
        value_ = std::move(value);
        AutoClosingDetail::closeQuietly(previous);
    }
    AutoClosing& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

private:
    T value_;
};

// Holds a closable object weakly; a new object closes the one held before (closed first, stored
// after). Destroying the holder closes what still exists. Main thread only.
template <typename T> class WeakAutoClosing {
public:
    explicit WeakAutoClosing(T* object = nullptr) : object_(object) {}
    WeakAutoClosing(const WeakAutoClosing&) = delete;
    WeakAutoClosing& operator=(const WeakAutoClosing&) = delete;
    ~WeakAutoClosing() { AutoClosingDetail::closeQuietly(object_.data()); }

    T* get() const { return object_.data(); }
    void set(T* object)
    {
        AutoClosingDetail::closeQuietly(object_.data());
        object_ = object;
    }
    WeakAutoClosing& operator=(T* object)
    {
        set(object);
        return *this;
    }

private:
    QPointer<T> object_;
};

} // namespace HalvorenBase
