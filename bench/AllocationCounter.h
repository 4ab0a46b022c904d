#pragma once

// Counts every heap allocation of the process through operator new, for benchmarks that must not allocate
// per frame. The replacement operators are defined here, not inline: include this header in one source
// file of a program only.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace Halvoren::Bench {
inline std::atomic<uint64_t> allocationCount{0};
} // namespace Halvoren::Bench

void* operator new(size_t size)
{
    Halvoren::Bench::allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
