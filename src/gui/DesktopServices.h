#pragma once

// The desktop's services for the GUI. Updates are the shell's: a required one is handed to it.
namespace DesktopServices {

void StartUpdater(bool updateRequired);

} // namespace DesktopServices
