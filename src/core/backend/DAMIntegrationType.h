#pragma once

#include <cstdint>
#include <string>

namespace Halvoren {

// The asset-library integration of a shared file.
enum class DAMIntegrationType : int32_t {
    Box = 0,
    FrameIO = 1,
};

namespace Backend {

// The integration's name in the service's addresses: "frameio" for Frame.io, "box" otherwise.
std::string GetIntegrationsApiName(DAMIntegrationType type);

} // namespace Backend
} // namespace Halvoren
