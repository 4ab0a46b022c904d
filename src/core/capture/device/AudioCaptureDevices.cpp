/*
 * Turns Qt's list of audio inputs into capture sources, either the whole list or just the default.
 * Both calls fetch the list and the default input's id anew, then use one shared test for the
 * default and one shared helper to build an entry. Their results therefore agree on index and id
 * as long as the system's list does not change in between.
 */
#include "capture/device/AudioCaptureDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "log/Logger.h"

namespace Halvoren {

namespace {
const char* kCategory = "DeviceCapture";

// Qt's PulseAudio backend does not flag the default source in its list; the default input it reports
// separately is the system's default.
bool IsDefault(const QAudioDevice& device, const QByteArray& defaultId)
{
    // Without a default input the id is empty; the check keeps a device with an empty id from
    // matching it.
    return device.isDefault() || (!defaultId.isEmpty() && device.id() == defaultId);
}

DeviceCaptureSource SourceOf(const QAudioDevice& device, int position, bool isDefault)
{
    DeviceCaptureSource source;
    source.type = DeviceCaptureType::Audio;
    source.index = position;
    source.uniqueID = device.id().toStdString();
    source.name = device.description().toStdString();
    source.isDefault = isDefault;
    source.maxResolution = k720p;
    return source;
}
} // namespace

std::vector<DeviceCaptureSource> AudioCaptureDevices::GetAvailableDevices()
{
    std::vector<DeviceCaptureSource> sources;
    const auto inputs = QMediaDevices::audioInputs();
    const auto defaultId = QMediaDevices::defaultAudioInput().id();
    for (int i = 0; i < inputs.size(); ++i) {
        auto source = SourceOf(inputs[i], i, IsDefault(inputs[i], defaultId));
        LOG(Logger::Debug, kCategory, "Audio input: %d | %s | %s%s", i, source.uniqueID.c_str(), source.name.c_str(),
            source.isDefault ? " (default)" : "");
        sources.push_back(std::move(source));
    }
    return sources;
}

std::optional<DeviceCaptureSource> AudioCaptureDevices::GetDefaultDevice()
{
    const auto inputs = QMediaDevices::audioInputs();
    const auto defaultId = QMediaDevices::defaultAudioInput().id();
    for (int i = 0; i < inputs.size(); ++i) {
        // Skipping keeps i as the position in the full list: a default in third place gets index
        // 2, as in GetAvailableDevices.
        if (!IsDefault(inputs[i], defaultId))
            continue;
        auto source = SourceOf(inputs[i], i, true);
        LOG(Logger::Debug, kCategory, "Audio input (default): %d | %s | %s", i, source.uniqueID.c_str(), source.name.c_str());
        return source;
    }
    return std::nullopt;
}

} // namespace Halvoren
