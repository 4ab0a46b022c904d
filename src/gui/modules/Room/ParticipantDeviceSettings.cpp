/*
 * Turns the saved device settings into stream settings. Classify sorts a saved name into default,
 * none or a named device, and the two Resolve functions turn that into a source index, where -1
 * stands for no device. LoadParticipantStreamSettings applies the on/off switches around them and
 * fills in the picture and sound formats.
 */
#include "modules/Room/ParticipantDeviceSettings.h"

#include <QString>

#include "capture/StreamUtils.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "room/stream/StreamSourceUtils.h"

namespace Config = Halvoren::Configuration;
namespace Sources = Halvoren::StreamSourceUtils;

namespace {

enum class SavedChoice { Default, None, Named };

// Ignores case, and "default" need only be the beginning: "Default - Headset" and an empty name
// give Default, "None" gives None, "USB Camera" gives Named.
SavedChoice Classify(const std::string& name)
{
    const QString lower = QString::fromStdString(name).toLower();
    if (lower.isEmpty() || lower.startsWith(QStringLiteral("default"))) {
        return SavedChoice::Default;
    }
    return lower == QStringLiteral("none") ? SavedChoice::None : SavedChoice::Named;
}

int ResolveCamera(const std::string& name)
{
    switch (Classify(name)) {
    case SavedChoice::Default: {
        const auto camera = Sources::GetVideoCaptureDeviceDefault();
        return camera ? camera->index : -1;
    }
    case SavedChoice::None:
        return -1;
    case SavedChoice::Named:
        break;
    }
    // A named camera that is not found gives -1; the default camera does not step in for it.
    const auto camera = Sources::GetVideoCaptureDeviceWithName(name);
    return camera ? camera->index : -1;
}

int ResolveMicrophone(const std::string& name)
{
    switch (Classify(name)) {
    case SavedChoice::Default: {
        if (const auto microphone = Sources::GetAudioCaptureDeviceDefault()) {
            return microphone->index;
        }
        // When no default microphone is reported the first one listed is used, a fallback
        // ResolveCamera does not have.
        const auto all = Sources::GetAudioCaptureDevices();
        return all.empty() ? -1 : all.front().index;
    }
    case SavedChoice::None:
        return -1;
    case SavedChoice::Named:
        break;
    }
    const auto microphone = Sources::GetAudioCaptureDeviceWithName(name);
    return microphone ? microphone->index : -1;
}

} // namespace

Halvoren::DeviceStreamSettings LoadParticipantStreamSettings()
{
    Halvoren::DeviceStreamSettings settings;
    settings.deviceKind = 1;

    const auto cameraName = Config::GetPropertyMaybeString(Config::CameraNameConfigKey);
    // The name must exist in the settings, even if empty: an absent name keeps the camera off
    // although the switch defaults to on, while a saved empty name means the default camera.
    const bool cameraOn = cameraName && Config::GetPropertyBool(Config::CameraEnabledConfigKey, true);
    settings.video.sourceID = cameraOn ? ResolveCamera(*cameraName) : -1;
    int preset = Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1);
    // The stored number is checked before the cast, so a value outside the range from 480p30 to
    // 1080p60 becomes 720p30.
    if (preset < Halvoren::kCameraQuality480p30 || preset > Halvoren::kCameraQuality1080p60) {
        preset = Halvoren::kCameraQuality720p30;
    }
    // Fills in resolution and frame rate; it must run before the bit rate is derived from the
    // resolution below.
    Halvoren::StreamUtils::GetCameraPropertiesFromQualityPreset(static_cast<Halvoren::CameraQualityPreset>(preset),
                                                               settings.video.resolution, settings.video.frameRate);
    settings.video.pixelFormat = static_cast<Halvoren::StreamPixelFormat>(1);
    settings.video.colorCharacteristics = Halvoren::VideoColorCharacteristics::BT709();
    settings.video.backgroundBlur = Config::GetPropertyInt(Config::CameraBackgroundBlurConfigKey, 0);
    // Both bounds get the same value, which leaves no range between them.
    settings.minBitRate = settings.maxBitRate = Halvoren::StreamUtils::GetDefaultBitRateForResolution(settings.video.resolution);

    const bool microphoneOn = Config::GetPropertyBool(Config::MicEnabledConfigKey, true);
    // Unlike the camera, a name never saved reads as empty and so means the default microphone.
    settings.audio.sourceID =
        microphoneOn ? ResolveMicrophone(Config::GetPropertyString(Config::MicNameConfigKey, {})) : -1;
    settings.audio.sampleRate = Halvoren::StreamAudioSampleRate48000;
    settings.audio.channelLayout = Halvoren::StreamAudioChannelLayoutStereo;
    return settings;
}
