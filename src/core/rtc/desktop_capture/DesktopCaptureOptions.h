#pragma once

#include <memory>

namespace Halvoren::RTC {

class DesktopXDisplay;

// How capturers are made. Copies share the X connection.
class DesktopCaptureOptions {
public:
    // Connects to the default X display; the options carry no display when that fails, and capturers
    // made from them are null.
    static DesktopCaptureOptions CreateDefault();

    const std::shared_ptr<DesktopXDisplay>& x_display() const { return xDisplay_; }
    void set_x_display(std::shared_ptr<DesktopXDisplay> display) { xDisplay_ = std::move(display); }

    // Read pixels through a shared memory segment (XShm) where the server offers it; plain GetImage
    // otherwise. This is what stands in for surface sharing.
    bool use_shared_memory() const { return useSharedMemory_; }
    void set_use_shared_memory(bool value) { useSharedMemory_ = value; }
    // Same switch under the name the capture code sets on every platform.
    void set_use_iosurface(bool value) { useSharedMemory_ = value; }

    // Report only the blocks that changed since the previous frame; otherwise every frame is all new.
    bool detect_updated_region() const { return detectUpdatedRegion_; }
    void set_detect_updated_region(bool value) { detectUpdatedRegion_ = value; }

    // Kept for callers that ask for change notifications; X11 frames are pulled either way.
    bool use_update_notifications() const { return useUpdateNotifications_; }
    void set_use_update_notifications(bool value) { useUpdateNotifications_ = value; }

private:
    std::shared_ptr<DesktopXDisplay> xDisplay_;
    bool useSharedMemory_ = true;
    bool detectUpdatedRegion_ = false;
    bool useUpdateNotifications_ = false;
};

} // namespace Halvoren::RTC
