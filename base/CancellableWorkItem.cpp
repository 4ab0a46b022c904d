/*
 * Gives the work a probe that looks up the current block through shared state, so a running body
 * can poll for cancellation.
 */
#include "base/CancellableWorkItem.h"

namespace HalvorenBase {

CancellableWorkItem::CancellableWorkItem(std::function<void(Probe)> work)
{
    // The probe holds the item's state weakly, the block holds the work strongly.
    Probe probe = [weak = std::weak_ptr<State>(state_)] {
        auto state = weak.lock();
        if (!state)
            return false;
        std::lock_guard lock(state->mutex);
        return state->block.isCancelled();
    };
    // A strong capture in the probe would close a cycle from state to block to work and back.
    state_->block = DispatchBlock([work = std::move(work), probe] { work(probe); });
}

CancellableWorkItem::~CancellableWorkItem()
{
    cancel();
}

bool CancellableWorkItem::isCancelled() const
{
    std::lock_guard lock(state_->mutex);
    return state_->block.isCancelled();
}

void CancellableWorkItem::cancel()
{
    std::lock_guard lock(state_->mutex);
    state_->block.cancel();
}

DispatchBlock CancellableWorkItem::dispatchWorkItem() const
{
    std::lock_guard lock(state_->mutex);
    // The copy shares its flag with the stored block, so a later cancel() still reaches it.
    return state_->block;
}

void CancellableWorkItem::setDispatchWorkItem(DispatchBlock block)
{
    std::lock_guard lock(state_->mutex);
    // The probe reads whichever block is stored, so work already running now answers to the new
    // one.
    state_->block = std::move(block);
}

} // namespace HalvorenBase
