#pragma once

#include "rtc/desktop_capture/DesktopCapturer.h"

namespace Halvoren::RTC {

class DesktopXDisplay;

// The top-level windows the window manager lists (_NET_CLIENT_LIST), in its order, with their titles and
// process IDs. ignore_minimized leaves out iconified and hidden windows; only_zero_layer keeps the
// ordinary layer: no docks, desktops, menus, notifications or windows kept above or below the others.
// False (and an empty list) without a display or a window manager's list.
bool GetWindowList(DesktopXDisplay& display, DesktopCapturer::SourceList* windows, bool ignore_minimized,
                   bool only_zero_layer);
// The same on the default display.
bool GetWindowList(DesktopCapturer::SourceList* windows, bool ignore_minimized, bool only_zero_layer);

} // namespace Halvoren::RTC
