/*
 * Gives the capture preview's stream a callback that hands each frame to the current target, and
 * other streams an empty one.
 */
#include "modules/StreamModals/MainDeviceSettings/DeviceSettingsPreviewRoute.h"

#include "modules/Room/CapturePreviewTarget.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"

Halvoren::VideoRoomDelegate::VideoFrameCallback DeviceSettingsPreviewRoute::RouteFor(const std::string& streamId)
{
    if (streamId != MainDeviceSettingsController::GetCaptureStreamID())
        return {};
    // Captures the owner itself, not the route, so the callback does not depend on the route's
    // lifetime.
    return [&owner = owner_](std::shared_ptr<Halvoren::VideoFrameBuffer> frame) {
        if (const auto settings = owner.GetPreviewTarget())
            settings->SetCurrentVideoFrame(frame);
    };
}
