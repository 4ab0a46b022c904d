#pragma once

#include <cstdint>

namespace Halvoren {

// Whether a room stream is one of ours or received.
enum class StreamDirection : int32_t {
    Outgoing = 0,
    Incoming = 1,
};

} // namespace Halvoren
