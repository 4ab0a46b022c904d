#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "capture/StreamSettings.h"
#include "capture/StreamTypes.h"
#include "room/stream/StreamSourceUtils.h"

// The camera and microphone a room's participant stream starts with, read from the stored device
// settings, and the name lookups they rest on, which the device settings' lists share. Kept with the
// room because the room applies them when it joins, without any settings modal open.
// Threads: reentrant; the room calls them on the GUI thread, as the core asks for the join's settings.
namespace SavedDeviceSettings {

// List IDs besides the devices' indexes.
inline constexpr int kNoDevice = -1;
inline constexpr int kDefaultDevice = -2;
// The stored and listed name of "no device".
inline constexpr const char* kNoDeviceName = "None";

// The camera or microphone half of the device lookups.
struct DeviceKind {
    const char* label; // "video" or "audio", for the log
    const char* title; // "Video" or "Audio", at the start of a log line
    std::vector<Halvoren::DeviceCaptureSource> (*list)();
    std::optional<Halvoren::DeviceCaptureSource> (*defaultDevice)();
    std::optional<Halvoren::DeviceCaptureSource> (*withName)(const std::string&);
    std::optional<Halvoren::DeviceCaptureSource> (*withIndex)(int);
};
extern const DeviceKind kCameras;
extern const DeviceKind kMicrophones;

// "default…" names the default device, "None" none; case is ignored.
bool IsDefaultName(const QString& name);
bool IsNoneName(const QString& name);
// List ID of a stored name: empty or "default…" the default device, "None" or a device that is not
// present none, else the device's index.
int IndexWithName(const DeviceKind& kind, const QString& name);
// The device index a list ID captures from: the default entry becomes the default device (or none).
int SourceID(const DeviceKind& kind, int id);
// The list IDs of the stored camera and microphone names.
int StoredCameraID();
int StoredMicID();
// Resolution, frame rate and bit rates of a camera quality preset.
void ApplyQuality(Halvoren::DeviceStreamSettings& settings, Halvoren::CameraQualityPreset preset);

// The camera and microphone the room's participant stream starts with, from the stored settings.
// A camera is never turned on without the user's stored choice.
Halvoren::DeviceStreamSettings LoadStreamSettings();

} // namespace SavedDeviceSettings
