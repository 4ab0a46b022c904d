/*
 * Wraps a std::vector with the set, append and resize calls that encoders use. Storage is
 * contiguous and owned by the buffer, so copies are deep. Anything that grows it may reallocate,
 * which invalidates earlier pointers, iterators and views.
 */
#pragma once

#include "rtc/base/ArrayView.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Halvoren::RTC {

// A growable byte (or sample) buffer that encoders append to.
template <typename T>
class BufferT {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    BufferT() = default;
    // The elements start as zeros, not uninitialised.
    explicit BufferT(size_t size) : data_(size) {}
    BufferT(const T* data, size_t size) : data_(data, data + size) {}

    const T* data() const { return data_.data(); }
    T* data() { return data_.data(); }
    size_t size() const { return data_.size(); }
    size_t capacity() const { return data_.capacity(); }
    bool empty() const { return data_.empty(); }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_.data(); }
    T* end() { return data_.data() + data_.size(); }
    const T* begin() const { return data_.data(); }
    const T* end() const { return data_.data() + data_.size(); }
    // Gives a read-only view that must not outlive the buffer or its next reallocation.
    operator ArrayView<const T>() const { return {data_.data(), data_.size()}; }
    bool operator==(const BufferT&) const = default;

    void SetData(const T* data, size_t size) { data_.assign(data, data + size); }
    void SetData(ArrayView<const T> view) { SetData(view.data(), view.size()); }
    // The source must not lie inside this buffer, as vector::insert does not accept a range of its
    // own elements.
    void AppendData(const T* data, size_t size) { data_.insert(data_.end(), data, data + size); }
    void AppendData(ArrayView<const T> view) { AppendData(view.data(), view.size()); }
    void AppendData(const T& item) { data_.push_back(item); }
    // Lets the setter write up to maxElements at the end; keeps what it reports as written.
    template <typename Setter>
    size_t AppendData(size_t maxElements, Setter&& setter)
    {
        // With 10 elements, maxElements 100 and a setter that returns 30, the size goes to 110 and
        // then to 40. The setter's view is valid only during the call.
        const size_t oldSize = data_.size();
        data_.resize(oldSize + maxElements);
        const size_t written = setter(ArrayView<T>(data_.data() + oldSize, maxElements));
        data_.resize(oldSize + std::min(written, maxElements));
        return written;
    }
    void SetSize(size_t size) { data_.resize(size); }
    // Changes only the capacity; size() stays the same, so the new room must not be indexed yet.
    void EnsureCapacity(size_t capacity) { data_.reserve(capacity); }
    void Clear() { data_.clear(); }

private:
    std::vector<T> data_;
};

using Buffer = BufferT<uint8_t>;

} // namespace Halvoren::RTC
