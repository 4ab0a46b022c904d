#pragma once

#include <QtGlobal>

#include "base/KeyPath.h"

namespace HalvorenBase {

// A forwarding property: stores no value, reads and writes another member of its owner through a
// member accessor (for a class to expose a sub-object's member as its own).
template <typename Owner, typename Value> class AnyProxy {
public:
    explicit AnyProxy(KeyPath<Owner, Value> keyPath) : keyPath_(std::move(keyPath)) {}

    Value get(const Owner& owner) const { return keyPath_.get(owner); }
    void set(Owner& owner, Value value) const { keyPath_.set(owner, std::move(value)); }
    template <typename Change> void modify(Owner& owner, Change&& change) const
    {
        Value value = get(owner);
        std::forward<Change>(change)(value);
        set(owner, std::move(value));
    }
    const KeyPath<Owner, Value>& keyPath() const { return keyPath_; }

    // There is no value without an owner: asking for one is a programming error.
    [[noreturn]] Value wrappedValue() const { qFatal(" "); }

private:
    KeyPath<Owner, Value> keyPath_;
};

} // namespace HalvorenBase
