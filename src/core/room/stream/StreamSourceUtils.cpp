/*
 * Lists capture devices through the audio and video device classes and searches those lists by
 * index or name. Each lookup fetches a new list, searches it and returns the match or nothing.
 * Screens and windows come asynchronously instead, through a temporary ScreenCapture that the
 * future's continuation keeps alive.
 */
#include "room/stream/StreamSourceUtils.h"

#include "capture/device/AudioCaptureDevices.h"
#include "capture/device/VideoCaptureDevices.h"
#include "capture/screen/ScreenCastPortal.h"

namespace Halvoren::StreamSourceUtils {

std::vector<DeviceCaptureSource> GetVideoCaptureDevices()
{
    return VideoCaptureDevices::GetAvailableDevices();
}

std::vector<DeviceCaptureSource> GetAudioCaptureDevices()
{
    return AudioCaptureDevices::GetAvailableDevices();
}

std::optional<DeviceCaptureSource> GetVideoCaptureDeviceDefault()
{
    return VideoCaptureDevices::GetDefaultDevice();
}

std::optional<DeviceCaptureSource> GetAudioCaptureDeviceDefault()
{
    return AudioCaptureDevices::GetDefaultDevice();
}

std::optional<DeviceCaptureSource> FindCaptureDevice(const std::vector<DeviceCaptureSource>& devices,
                                                     const std::function<bool(const DeviceCaptureSource&)>& predicate)
{
    // The first match wins, and an empty list gives nullopt. The result is a copy, so it stays
    // valid when a caller's temporary list is gone. The predicate must hold a target: calling an
    // empty std::function throws std::bad_function_call.
    for (const auto& device : devices)
        if (predicate(device))
            return device;
    return std::nullopt;
}

QFuture<std::vector<std::pair<int, std::string>>> GetAvailableScreenshareSources(Stream::ScreenshareSource source)
{
    auto capture = std::make_shared<Stream::ScreenCapture>(std::weak_ptr<CaptureRoomDelegate>(), std::string());
    // The continuation holds the capture until the list has come, and runs on the capture's own
    // thread, so the capture (a QObject with timers) also ends there.
    auto* context = capture.get();
    return capture->GetAvailableSources(source).then(context, [capture](std::vector<std::pair<int, std::string>> sources) {
        return sources;
    });
}

// Asks about the session only, so no source list has to be fetched first.
bool AreScreenshareSourcesChosenOnDesktop()
{
    // The screen-capture facade takes the portal's capturer in a Wayland session.
    return ScreenCastPortal::IsWaylandSession();
}

std::optional<DeviceCaptureSource> GetVideoCaptureDeviceWithIndex(int index)
{
    // Compares the device's own index field, not its place in the list: with devices indexed 0 and
    // 2, asking for 1 finds nothing and asking for 2 finds the second.
    return FindCaptureDevice(GetVideoCaptureDevices(), [index](const DeviceCaptureSource& d) { return d.index == index; });
}

std::optional<DeviceCaptureSource> GetAudioCaptureDeviceWithIndex(int index)
{
    return FindCaptureDevice(GetAudioCaptureDevices(), [index](const DeviceCaptureSource& d) { return d.index == index; });
}

std::optional<DeviceCaptureSource> GetVideoCaptureDeviceWithName(const std::string& name)
{
    return FindDeviceWithName(GetVideoCaptureDevices(), name);
}

std::optional<DeviceCaptureSource> GetAudioCaptureDeviceWithName(const std::string& name)
{
    return FindDeviceWithName(GetAudioCaptureDevices(), name);
}

} // namespace Halvoren::StreamSourceUtils
