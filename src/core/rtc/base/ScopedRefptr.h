/*
 * Manages the count of an intrusive object: copies add a reference, moves hand theirs over, and
 * destruction releases it. The count lives in the object, so a raw pointer can be wrapped again at
 * any time without creating a second owner group.
 */
#pragma once

#include <cstddef>
#include <utility>

namespace Halvoren::RTC {

// Holds one reference of an intrusively counted object (anything with AddRef and Release).
template <class T>
class scoped_refptr {
public:
    using element_type = T;

    scoped_refptr() noexcept = default;
    scoped_refptr(std::nullptr_t) noexcept {}
    // Adds a reference of its own, so an object whose count starts at 0 goes to 1 here.
    scoped_refptr(T* p) : ptr_(p)
    {
        if (ptr_)
            ptr_->AddRef();
    }
    scoped_refptr(const scoped_refptr& r) : scoped_refptr(r.ptr_) {}
    template <typename U>
    scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get())
    {
    }
    // The count is untouched; r becomes null, so its destructor releases nothing.
    scoped_refptr(scoped_refptr&& r) noexcept : ptr_(r.release()) {}
    template <typename U>
    scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release())
    {
    }
    ~scoped_refptr()
    {
        if (ptr_)
            ptr_->Release();
    }

    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    T& operator*() const { return *ptr_; }
    T* operator->() const { return ptr_; }

    // Gives up the reference without releasing it; the caller owns it now.
    T* release()
    {
        T* p = ptr_;
        ptr_ = nullptr;
        return p;
    }

    scoped_refptr& operator=(T* p)
    {
        // Added before the old one is released: assigning the same object at count 1 goes to 2 and
        // back, where the reverse order would delete it.
        if (p)
            p->AddRef();
        T* old = ptr_;
        // Stored before the release, so a destructor that reaches this pointer again sees the new
        // value.
        ptr_ = p;
        if (old)
            old->Release();
        return *this;
    }
    scoped_refptr& operator=(const scoped_refptr& r) { return *this = r.ptr_; }
    template <typename U>
    scoped_refptr& operator=(const scoped_refptr<U>& r)
    {
        return *this = r.get();
    }
    scoped_refptr& operator=(scoped_refptr&& r) noexcept
    {
        // The temporary takes r's reference, swaps it in and releases the old one as it dies.
        // Moving onto itself therefore keeps the object.
        scoped_refptr(std::move(r)).swap(*this);
        return *this;
    }
    template <typename U>
    scoped_refptr& operator=(scoped_refptr<U>&& r) noexcept
    {
        scoped_refptr(std::move(r)).swap(*this);
        return *this;
    }

    void swap(scoped_refptr& r) noexcept { std::swap(ptr_, r.ptr_); }

private:
    T* ptr_ = nullptr;
};

// Equality compares addresses, not the contents of the objects.
template <typename T, typename U>
bool operator==(const scoped_refptr<T>& a, const scoped_refptr<U>& b)
{
    return a.get() == b.get();
}
template <typename T, typename U>
bool operator==(const scoped_refptr<T>& a, const U* b)
{
    return a.get() == b;
}
template <typename T>
bool operator==(const scoped_refptr<T>& a, std::nullptr_t)
{
    return a.get() == nullptr;
}

} // namespace Halvoren::RTC
