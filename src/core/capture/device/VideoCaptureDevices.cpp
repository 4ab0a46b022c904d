/*
 * Lists the cameras through one process-wide backend and keeps the last listing in a registry, so
 * that a capture can turn an identifier back into a full device description. The backend is chosen
 * on first use and kept until it is replaced. Backend and registry have a mutex each.
 */
#include "capture/device/VideoCaptureDevices.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "config/Configuration.h"
#include "log/Logger.h"

namespace Halvoren {

namespace {
const char* kCategory = "DeviceCapture";

std::mutex registryMutex;
std::map<int, CameraDeviceInfo> registry;
// Tells an empty listing from none at all, so a machine without cameras is not listed again at
// each look-up.
bool listed = false;

std::mutex backendMutex;
std::shared_ptr<CameraBackend> currentBackend;

DeviceCaptureSource SourceOf(const CameraDeviceInfo& device)
{
    DeviceCaptureSource source;
    source.type = DeviceCaptureType::Video;
    // The identifier depends on the bus info alone, not on the position in the list.
    source.index = CameraFormats::DeviceIdentifier(device.busInfo);
    source.uniqueID = device.busInfo;
    source.name = device.name;
    source.isDefault = false;
    source.maxResolution = VideoCaptureDevices::GetDeviceMaxResolution(device);
    return source;
}
} // namespace

std::shared_ptr<CameraBackend> CameraBackend::Current()
{
    std::lock_guard lock(backendMutex);
    if (!currentBackend) {
        // The mere presence of the environment variable is enough, whatever its value.
        const bool synthetic = std::getenv("HALVOREN_SYNTHETIC_CAMERA")
                               || Configuration::GetPropertyBool(SyntheticCameraConfigKey, false);
        if (synthetic)
            LOG(Logger::Info, kCategory, "Cameras: the synthetic camera only (development setting)");
        currentBackend = synthetic ? CreateSyntheticCameraBackend() : CreateV4L2CameraBackend();
    }
    return currentBackend;
}

// Passing null makes the next Current() choose a backend afresh.
void CameraBackend::SetCurrent(std::shared_ptr<CameraBackend> backend)
{
    std::lock_guard lock(backendMutex);
    currentBackend = std::move(backend);
}

StreamVideoResolution VideoCaptureDevices::GetDeviceMaxResolution(const CameraDeviceInfo& device)
{
    std::vector<int> heights;
    for (const auto& format : device.formats)
        heights.push_back(format.height);
    return static_cast<StreamVideoResolution>(CameraFormats::MaxResolution(heights));
}

std::vector<DeviceCaptureSource> VideoCaptureDevices::GetAvailableDevices()
{
    const auto devices = CameraBackend::Current()->ListDevices();
    if (devices.empty())
        LOG(Logger::Warning, kCategory, "No video capture devices found");
    std::vector<DeviceCaptureSource> sources;
    std::map<int, CameraDeviceInfo> next;
    for (const auto& device : devices) {
        auto source = SourceOf(device);
        LOG(Logger::Debug, kCategory, "Video input: %d | %s | %s", source.index, source.uniqueID.c_str(), source.name.c_str());
        // If two devices share an identifier, emplace keeps the first in the registry, while the
        // returned list has both.
        next.emplace(source.index, device);
        sources.push_back(std::move(source));
    }
    std::lock_guard lock(registryMutex);
    // The new map is built aside and swapped in whole, so a look-up never sees a half-filled
    // registry.
    registry.swap(next);
    listed = true;
    return sources;
}

std::optional<DeviceCaptureSource> VideoCaptureDevices::GetDefaultDevice()
{
    const auto devices = CameraBackend::Current()->ListDevices();
    if (devices.empty())
        return std::nullopt;
    auto source = SourceOf(devices.front());
    LOG(Logger::Debug, kCategory, "Video input (default): %d | %s | %s", source.index, source.uniqueID.c_str(),
        source.name.c_str());
    return source;
}

std::optional<CameraDeviceInfo> VideoCaptureDevices::GetDevice(int identifier)
{
    bool needsListing;
    {
        std::lock_guard lock(registryMutex);
        // The lock is released before GetAvailableDevices, which takes the same non-recursive
        // mutex itself.
        needsListing = !listed;
    }
    if (needsListing)
        GetAvailableDevices();
    std::lock_guard lock(registryMutex);
    const auto it = registry.find(identifier);
    if (it == registry.end())
        return std::nullopt;
    return it->second;
}

} // namespace Halvoren
