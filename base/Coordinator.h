#pragma once

#include <QFuture>
#include <QPromise>

#include <atomic>
#include <exception>
#include <mutex>

#include "base/ViewController.h"

namespace HalvorenBase {

class CancellableProtocol {
public:
    virtual ~CancellableProtocol() = default;
    virtual void cancel() = 0;
};

template <typename Result> class CoordinatorProtocol : public CancellableProtocol {
public:
    virtual QFuture<Result> coordinate() = 0;
};

// How a flow ended without a result.
class CoordinatorError : public std::exception {
public:
    enum class Code { cancelled };
    explicit CoordinatorError(Code code = Code::cancelled) : code_(code) {}
    Code code() const { return code_; }
    const char* what() const noexcept override { return "cancelled"; }
    friend bool operator==(const CoordinatorError& a, const CoordinatorError& b) { return a.code_ == b.code_; }

private:
    Code code_;
};

// A view controller that runs one flow and reports its end through one promise: resolve(), reject()
// or cancel() settle it, the first of them for good; releasing an unsettled coordinator cancels it.
// Main thread only; settling is guarded so that a second settle, from any thread, does nothing.
template <typename Result> class Coordinator : public ViewController, public CoordinatorProtocol<Result> {
public:
    explicit Coordinator(QObject* parent = nullptr) : ViewController(parent)
    {
        promise_.start();
        future_ = promise_.future();
    }
    // A subclass's reject() cannot be reached from here (it is gone already): the base's runs.
    ~Coordinator() override { Coordinator::reject(std::make_exception_ptr(CoordinatorError())); }

    // A new handle on the flow's outcome each call.
    QFuture<Result> coordinate() override { return future_; }
    virtual void resolve(Result result)
    {
        if (settled_.exchange(true))
            return;
        promise_.addResult(std::move(result));
        promise_.finish();
    }
    virtual void reject(std::exception_ptr error)
    {
        if (settled_.exchange(true))
            return;
        promise_.setException(error);
        promise_.finish();
    }
    void cancel() override { reject(std::make_exception_ptr(CoordinatorError(CoordinatorError::Code::cancelled))); }

private:
    QPromise<Result> promise_;
    QFuture<Result> future_;
    std::atomic<bool> settled_{false};
};

} // namespace HalvorenBase
