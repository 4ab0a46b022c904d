#pragma once

namespace Halvoren {

// True when the application runs inside a Flatpak or Snap sandbox.
bool IsSandboxed();

} // namespace Halvoren
