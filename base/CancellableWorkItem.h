#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace HalvorenBase {

// A cancellable block: run it on any executor; once cancelled it does not start, and a running body
// sees the cancellation through its probe. Copies share the flag. Threads: any.
class DispatchBlock {
public:
    DispatchBlock() = default;
    explicit DispatchBlock(std::function<void()> body)
        : cancelled_(std::make_shared<std::atomic<bool>>(false)),
          body_(std::make_shared<std::function<void()>>(std::move(body)))
    {
    }
    void operator()() const
    {
        if (body_ && !cancelled_->load())
            (*body_)();
    }
    void cancel() const
    {
        if (cancelled_)
            cancelled_->store(true);
    }
    bool isCancelled() const { return cancelled_ && cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<std::function<void()>> body_;
};

// Wraps work in a DispatchBlock that its owner submits where it likes; the work gets a probe that
// answers whether the item was cancelled (false once the item itself is gone). Destroying the item
// cancels the block. Threads: cancel() and isCancelled() from any thread; state_->mutex guards block.
class CancellableWorkItem {
public:
    using Probe = std::function<bool()>;
    explicit CancellableWorkItem(std::function<void(Probe)> work);
    ~CancellableWorkItem();
    CancellableWorkItem(const CancellableWorkItem&) = delete;
    CancellableWorkItem& operator=(const CancellableWorkItem&) = delete;

    bool isCancelled() const;
    void cancel();
    DispatchBlock dispatchWorkItem() const;
    void setDispatchWorkItem(DispatchBlock block);

private:
    struct State {
        mutable std::mutex mutex;
        DispatchBlock block;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace HalvorenBase
