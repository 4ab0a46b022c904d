#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/device/DeviceCaptureSource.h"
#include "capture/screen/ScreenCapture.h"

#include <QFuture>

// Finding cameras and microphones for the device settings, the source modals and the device capture.
// Nothing is cached: each call lists the devices again, so a device plugged in or out is seen at once.
namespace Halvoren::StreamSourceUtils {

std::vector<DeviceCaptureSource> GetVideoCaptureDevices();
std::vector<DeviceCaptureSource> GetAudioCaptureDevices();
std::optional<DeviceCaptureSource> GetVideoCaptureDeviceDefault();
std::optional<DeviceCaptureSource> GetAudioCaptureDeviceDefault();
std::optional<DeviceCaptureSource> FindCaptureDevice(const std::vector<DeviceCaptureSource>& devices,
                                                     const std::function<bool(const DeviceCaptureSource&)>& predicate);
std::optional<DeviceCaptureSource> GetVideoCaptureDeviceWithIndex(int index);
std::optional<DeviceCaptureSource> GetAudioCaptureDeviceWithIndex(int index);
// The whole name, compared with Unicode case folding ("É" finds "é"); a prefix finds nothing.
std::optional<DeviceCaptureSource> GetVideoCaptureDeviceWithName(const std::string& name);
std::optional<DeviceCaptureSource> GetAudioCaptureDeviceWithName(const std::string& name);
// The screens or windows a share may show, (ID, name) in the system's order, from a short-lived
// screen capture that lives until the list is in.
QFuture<std::vector<std::pair<int, std::string>>> GetAvailableScreenshareSources(Stream::ScreenshareSource source);
// Whether the listed screens and windows stand for the desktop's own picker (a Wayland session's
// portal), so that capturing one asks the person on the desktop.
bool AreScreenshareSourcesChosenOnDesktop();

} // namespace Halvoren::StreamSourceUtils
