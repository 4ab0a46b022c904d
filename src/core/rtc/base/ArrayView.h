#pragma once

#include <span>

namespace Halvoren::RTC {

// A non-owning view of contiguous elements.
template <typename T>
using ArrayView = std::span<T>;

} // namespace Halvoren::RTC
