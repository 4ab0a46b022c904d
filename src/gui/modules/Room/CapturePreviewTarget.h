#pragma once

#include <memory>

class MainDeviceSettingsController;

// Whoever shows the device settings: the capture preview's frames go to the settings it shows when
// they come.
class CapturePreviewTarget {
public:
    virtual ~CapturePreviewTarget() = default;
    // Any thread (the capture's, for each frame): the settings now shown; empty when none.
    virtual std::shared_ptr<MainDeviceSettingsController> GetPreviewTarget() const = 0;
};
