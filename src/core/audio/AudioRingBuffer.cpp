/*
 * Passes 16-bit samples from one thread to another without a lock. Both indices keep counting up;
 * the mask turns them into slots and their unsigned difference is the fill level. Each side stores
 * its own index with release after touching the samples, and the other side's acquire load makes
 * those samples visible or those slots free.
 */
#include "audio/AudioRingBuffer.h"

#include <algorithm>

namespace Halvoren::Stream {

size_t AudioRingBuffer::NextPowerOfTwo(size_t value)
{
    size_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

bool AudioRingBuffer::Initialize(size_t elements)
{
    if (elements == 0)
        return false;
    // Asking for 1000 gives 1024 slots and mask 1023, so index 1030 lands in slot 6.
    storage_.assign(NextPowerOfTwo(elements), 0);
    mask_ = storage_.size() - 1;
    Flush();
    return true;
}

void AudioRingBuffer::Flush()
{
    writeIndex_.store(0, std::memory_order_relaxed);
    readIndex_.store(0, std::memory_order_release);
}

size_t AudioRingBuffer::ReadAvailable() const
{
    return writeIndex_.load(std::memory_order_acquire) - readIndex_.load(std::memory_order_acquire);
}

size_t AudioRingBuffer::WriteAvailable() const
{
    return storage_.size() - ReadAvailable();
}

size_t AudioRingBuffer::Write(const int16_t* data, size_t elements)
{
    const size_t write = writeIndex_.load(std::memory_order_relaxed);
    // A full ring cuts the write short rather than overwrite unread samples.
    const size_t count = std::min(elements, storage_.size() - (write - readIndex_.load(std::memory_order_acquire)));
    for (size_t i = 0; i < count; ++i)
        storage_[(write + i) & mask_] = data[i];
    writeIndex_.store(write + count, std::memory_order_release);
    return count;
}

size_t AudioRingBuffer::Read(int16_t* data, size_t elements)
{
    const size_t read = readIndex_.load(std::memory_order_relaxed);
    const size_t count = std::min(elements, writeIndex_.load(std::memory_order_acquire) - read);
    for (size_t i = 0; i < count; ++i)
        data[i] = storage_[(read + i) & mask_];
    readIndex_.store(read + count, std::memory_order_release);
    return count;
}

} // namespace Halvoren::Stream
