#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "capture/device/CameraBackend.h"
#include "capture/device/DeviceCaptureSource.h"

namespace Halvoren {

// The machine's cameras. Every listing replaces the registry of devices by identifier, through which
// a capture finds its camera again; registryMutex guards it, as listings and look-ups may come from
// the GUI's thread and a capture's at once.
class VideoCaptureDevices {
public:
    static std::vector<DeviceCaptureSource> GetAvailableDevices();
    // No camera is marked as default by the system here: the first listed one serves.
    static std::optional<DeviceCaptureSource> GetDefaultDevice();
    // Lists first when nothing was listed yet.
    static std::optional<CameraDeviceInfo> GetDevice(int identifier);
    static StreamVideoResolution GetDeviceMaxResolution(const CameraDeviceInfo& device);
};

} // namespace Halvoren
