#pragma once

#include <string>

#include "capture/ndi/NDIDriver.h"

namespace Halvoren {

// The NDI driver library, loaded once by path (dlopen) when first asked for: the path set by
// SetDriverPath, else the environment's HALVOREN_NDI_DRIVER. Without a usable driver Driver() is
// null and every user behaves as with no network sources. Any thread; the library stays loaded
// until the process ends.
class NDIRuntime {
public:
    static void SetDriverPath(const std::string& path);
    static const HalvorenNDIDriverTable* Driver();
};

} // namespace Halvoren
