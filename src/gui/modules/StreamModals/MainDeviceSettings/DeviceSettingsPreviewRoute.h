#pragma once

#include "modules/Room/PreviewFrameRoute.h"

class CapturePreviewTarget;

// The way of the device settings' capture preview: its stream's frames go to the settings the owner
// shows when each frame comes (the GUI thread may replace them meanwhile, so each frame takes its own
// reference through GetPreviewTarget). The owner outlives the route.
// Threads: RouteFor where the core wires a stream; the frames on the capture's thread, taking no lock
// but the owner's own for GetPreviewTarget.
class DeviceSettingsPreviewRoute : public PreviewFrameRoute {
public:
    explicit DeviceSettingsPreviewRoute(const CapturePreviewTarget& owner) : owner_(owner) {}

    // Only the capture preview's stream.
    Halvoren::VideoRoomDelegate::VideoFrameCallback RouteFor(const std::string& streamId) override;

private:
    const CapturePreviewTarget& owner_;
};
