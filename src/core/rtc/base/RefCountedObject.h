#pragma once

#include "rtc/base/RefCountInterface.h"
#include "rtc/base/ScopedRefptr.h"

#include <atomic>
#include <type_traits>
#include <utility>

namespace Halvoren::RTC {

// The count itself; Release reports whether the last reference went so the owner can delete.
class RefCounter {
public:
    explicit RefCounter(int initial) : count_(initial) {}
    void IncRef() { count_.fetch_add(1, std::memory_order_relaxed); }
    RefCountReleaseStatus DecRef()
    {
        return count_.fetch_sub(1, std::memory_order_acq_rel) == 1 ? RefCountReleaseStatus::kDroppedLastRef
                                                                    : RefCountReleaseStatus::kOtherRefsRemained;
    }
    // Pools reuse a buffer only when nobody else holds it.
    bool HasOneRef() const { return count_.load(std::memory_order_acquire) == 1; }

private:
    std::atomic<int> count_;
};

template <class T>
class RefCountedObject : public T {
public:
    template <class... Args>
    explicit RefCountedObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }

    void AddRef() const override { refCount_.IncRef(); }
    RefCountReleaseStatus Release() const override
    {
        const auto status = refCount_.DecRef();
        if (status == RefCountReleaseStatus::kDroppedLastRef)
            delete this;
        return status;
    }
    virtual bool HasOneRef() const { return refCount_.HasOneRef(); }

protected:
    ~RefCountedObject() override = default;

private:
    mutable RefCounter refCount_{0};
};

// For classes that are not RefCountInterface but have AddRef/Release of their own making.
template <class T>
class FinalRefCountedObject final : public T {
public:
    template <class... Args>
    explicit FinalRefCountedObject(Args&&... args) : T(std::forward<Args>(args)...)
    {
    }
    void AddRef() const { refCount_.IncRef(); }
    RefCountReleaseStatus Release() const
    {
        const auto status = refCount_.DecRef();
        if (status == RefCountReleaseStatus::kDroppedLastRef)
            delete this;
        return status;
    }
    bool HasOneRef() const { return refCount_.HasOneRef(); }

private:
    ~FinalRefCountedObject() = default;
    mutable RefCounter refCount_{0};
};

template <typename T>
concept HasRefCountMethods = requires(const T* t) {
    t->AddRef();
    t->Release();
};

// make_ref_counted<T>(args...): a RefCountedObject for interface classes, T itself when it counts on its
// own, otherwise a FinalRefCountedObject wrapper.
template <typename T, typename... Args>
auto make_ref_counted(Args&&... args)
{
    if constexpr (std::is_base_of_v<RefCountInterface, T>)
        return scoped_refptr<T>(new RefCountedObject<T>(std::forward<Args>(args)...));
    else if constexpr (HasRefCountMethods<T>)
        return scoped_refptr<T>(new T(std::forward<Args>(args)...));
    else
        return scoped_refptr<FinalRefCountedObject<T>>(new FinalRefCountedObject<T>(std::forward<Args>(args)...));
}

} // namespace Halvoren::RTC
