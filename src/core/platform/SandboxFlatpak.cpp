/*
 * Tells Flatpak by a marker file and Snap by an environment variable.
 */
#include "platform/Platform.h"

#include <cstdlib>
#include <unistd.h>

namespace Halvoren {

bool IsSandboxed()
{
    return access("/.flatpak-info", F_OK) == 0 || std::getenv("SNAP") != nullptr;
}

} // namespace Halvoren
