#pragma once

// Two cameras behind the camera interface, for tests of the device choice: "Front Cam" (listed first,
// so the default) and "Desk Cam". They list a format but are never opened.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/device/CameraBackend.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "room/stream/StreamSourceUtils.h"

namespace Halvoren::Test {

class TwoCameras : public CameraBackend {
public:
    std::vector<CameraDeviceInfo> ListDevices() override
    {
        return {{"/dev/null", "bus:front", "Front Cam", {{CameraFormats::kNV12, 1280, 720, {}}}},
                {"/dev/null", "bus:desk", "Desk Cam", {{CameraFormats::kNV12, 1280, 720, {}}}}};
    }
    Input InputFor(const CameraDeviceInfo&, const CameraFormats::Format&, CameraFormats::FrameInterval) override
    {
        return {};
    }
};

// Each test starts with the two cameras in place and no stored device choice.
class TwoCamerasTest : public testing::Test {
protected:
    void SetUp() override
    {
        CameraBackend::SetCurrent(std::make_shared<TwoCameras>());
        namespace Config = Configuration;
        for (const char* key : {Config::CameraNameConfigKey, Config::CameraEnabledConfigKey, Config::MicNameConfigKey,
                                Config::MicEnabledConfigKey, Config::CameraQualityPresetConfigKey}) {
            Config::RemoveProperty(key);
        }
    }
    void TearDown() override { CameraBackend::SetCurrent(nullptr); }

    // The capture device index the camera of this name is listed at.
    static int Camera(const std::string& name) { return StreamSourceUtils::GetVideoCaptureDeviceWithName(name)->index; }
};

} // namespace Halvoren::Test
