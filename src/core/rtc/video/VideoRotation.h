#pragma once

namespace Halvoren::RTC {

// Clockwise rotation the renderer applies to show the frame upright.
enum VideoRotation {
    kVideoRotation_0 = 0,
    kVideoRotation_90 = 90,
    kVideoRotation_180 = 180,
    kVideoRotation_270 = 270,
};

} // namespace Halvoren::RTC
