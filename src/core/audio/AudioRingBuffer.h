#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Halvoren::Stream {

// A single-writer single-reader ring of 16-bit samples whose capacity is a power of two.
// One thread writes, one other thread reads; the two indices are the only shared state.
class AudioRingBuffer {
public:
    // Capacity is rounded up to a power of two; false for 0.
    bool Initialize(size_t elements);
    void Flush();
    size_t Capacity() const { return storage_.size(); }
    size_t ReadAvailable() const;
    size_t WriteAvailable() const;
    size_t Write(const int16_t* data, size_t elements);
    size_t Read(int16_t* data, size_t elements);

    static size_t NextPowerOfTwo(size_t value);

private:
    std::vector<int16_t> storage_;
    size_t mask_ = 0;
    std::atomic<size_t> writeIndex_{0};
    std::atomic<size_t> readIndex_{0};
};

} // namespace Halvoren::Stream
