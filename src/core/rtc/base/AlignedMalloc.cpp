#include "rtc/base/AlignedMalloc.h"

#include <cstdlib>

namespace Halvoren::RTC {

void* AlignedMalloc(size_t size, size_t alignment)
{
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0)
        return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

void AlignedFree(void* block)
{
    std::free(block);
}

} // namespace Halvoren::RTC
