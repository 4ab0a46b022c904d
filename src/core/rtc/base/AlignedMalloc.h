#pragma once

#include <cstddef>
#include <memory>

namespace Halvoren::RTC {

// Planes are 64-byte aligned so libyuv's and the codecs' vector code can read them directly.
void* AlignedMalloc(size_t size, size_t alignment);
void AlignedFree(void* block);

template <typename T>
T* AlignedMalloc(size_t size, size_t alignment)
{
    return static_cast<T*>(AlignedMalloc(size, alignment));
}

struct AlignedFreeDeleter {
    void operator()(void* p) const { AlignedFree(p); }
};

} // namespace Halvoren::RTC
