#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/StreamTypes.h"

namespace Halvoren {

enum class DeviceCaptureType : int32_t {
    None = 0,
    Video = 1,
    Audio = 2,
};

// One camera or microphone as the device lists report it. For a camera the index is a stable number
// derived from its unique ID, for a microphone its position in the system's list.
struct DeviceCaptureSource {
    DeviceCaptureType type = DeviceCaptureType::None;
    int index = -1;
    std::string uniqueID;
    std::string name;
    bool isDefault = false;
    StreamVideoResolution maxResolution = k720p;
};

// The first device whose whole name equals the text under Unicode case folding ("É" finds "é").
std::optional<DeviceCaptureSource> FindDeviceWithName(const std::vector<DeviceCaptureSource>& devices, const std::string& name);

} // namespace Halvoren
