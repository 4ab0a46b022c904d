#pragma once

#include <type_traits>

#include <QFuture>

namespace Halvoren::Backend {

// Failure handlers that pass a cancellation on. QFuture::onFailed of Qt 6.4 treats a canceled future
// of a value as a result and reads one that is not there (a crash), and turns a canceled void future
// into a success. These run the handler only on an exception; a canceled future stays canceled.

// The handler takes the exception when it is an ExceptionType; other exceptions pass on.
template <typename ExceptionType, typename T, typename Handler>
QFuture<T> OnFailure(QFuture<T> future, Handler handler)
{
    return future.then(QtFuture::Launch::Sync, [handler = std::move(handler)](QFuture<T> finished) -> T {
        try {
            if constexpr (std::is_void_v<T>) {
                finished.waitForFinished();
            } else {
                return finished.result();
            }
        } catch (const ExceptionType& error) {
            return handler(error);
        }
    });
}

// The handler, without arguments, takes every exception.
template <typename T, typename Handler>
QFuture<T> OnAnyFailure(QFuture<T> future, Handler handler)
{
    return future.then(QtFuture::Launch::Sync, [handler = std::move(handler)](QFuture<T> finished) -> T {
        try {
            if constexpr (std::is_void_v<T>) {
                finished.waitForFinished();
            } else {
                return finished.result();
            }
        } catch (...) {
            return handler();
        }
    });
}

} // namespace Halvoren::Backend
