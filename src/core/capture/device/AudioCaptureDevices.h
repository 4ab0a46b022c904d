#pragma once

#include <optional>
#include <vector>

#include "capture/device/DeviceCaptureSource.h"

namespace Halvoren {

// The machine's microphones as Qt Multimedia lists them (PulseAudio sources here); an index is a
// position in that list. Listed afresh at each call.
class AudioCaptureDevices {
public:
    static std::vector<DeviceCaptureSource> GetAvailableDevices();
    static std::optional<DeviceCaptureSource> GetDefaultDevice();
};

} // namespace Halvoren
