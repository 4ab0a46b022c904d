/*
 * Turns the stored camera and microphone choices into the stream settings used to join a room. A
 * stored name becomes a device index or one of two markers, kDefaultDevice and kNoDevice; SourceID
 * then replaces the default marker with the index of the current default device.
 * LoadStreamSettings runs both steps for each kind of device and adds quality, colour and audio
 * format.
 */
#include "modules/Room/SavedDeviceSettings.h"

#include "capture/StreamUtils.h"
#include "colour/VideoColorCharacteristics.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"

namespace Config = Halvoren::Configuration;
namespace Sources = Halvoren::StreamSourceUtils;

namespace SavedDeviceSettings {

// Each kind carries its own look-up functions, so IndexWithName and SourceID serve cameras and
// microphones with the same code.
const DeviceKind kCameras{"video", "Video", &Sources::GetVideoCaptureDevices, &Sources::GetVideoCaptureDeviceDefault,
                          &Sources::GetVideoCaptureDeviceWithName, &Sources::GetVideoCaptureDeviceWithIndex};
const DeviceKind kMicrophones{"audio", "Audio", &Sources::GetAudioCaptureDevices, &Sources::GetAudioCaptureDeviceDefault,
                              &Sources::GetAudioCaptureDeviceWithName, &Sources::GetAudioCaptureDeviceWithIndex};

bool IsDefaultName(const QString& name)
{
    // Only the beginning is compared, in lower case, so "Default - USB Microphone" counts as the
    // default device too.
    return name.toLower().startsWith(QStringLiteral("default"));
}

bool IsNoneName(const QString& name)
{
    return name.compare(QLatin1String(kNoDeviceName), Qt::CaseInsensitive) == 0;
}

int IndexWithName(const DeviceKind& kind, const QString& name)
{
    // The markers are sorted out before the device look-up, and an empty name, as when nothing is
    // stored, means the default device.
    if (name.isEmpty() || IsDefaultName(name))
        return kDefaultDevice;
    if (IsNoneName(name))
        return kNoDevice;
    const auto device = kind.withName(name.toStdString());
    // A named device that is not found gives no device rather than the default one, so another
    // camera or microphone is not opened in its place.
    return device ? device->index : kNoDevice;
}

int SourceID(const DeviceKind& kind, int id)
{
    // A real index and kNoDevice both pass through unchanged; only the default marker is looked
    // up.
    if (id != kDefaultDevice)
        return id;
    const auto device = kind.defaultDevice();
    return device ? device->index : kNoDevice;
}

int StoredCameraID()
{
    return IndexWithName(kCameras, QString::fromStdString(Config::GetPropertyString(Config::CameraNameConfigKey, {})));
}

int StoredMicID()
{
    return IndexWithName(kMicrophones, QString::fromStdString(Config::GetPropertyString(Config::MicNameConfigKey, {})));
}

void ApplyQuality(Halvoren::DeviceStreamSettings& settings, Halvoren::CameraQualityPreset preset)
{
    Halvoren::StreamUtils::GetCameraPropertiesFromQualityPreset(preset, settings.video.resolution,
                                                               settings.video.frameRate);
    // The bit rate is derived from the resolution, so the preset must have filled that in first.
    // Equal minimum and maximum leave no range between them.
    settings.minBitRate = settings.maxBitRate =
        Halvoren::StreamUtils::GetDefaultBitRateForResolution(settings.video.resolution);
}

Halvoren::DeviceStreamSettings LoadStreamSettings()
{
    Halvoren::DeviceStreamSettings settings;
    settings.deviceKind = 1;
    // Nothing stored gives the default devices. A device the user switched off joins without its
    // source, so that no way into the room turns it on unasked.
    const bool cameraOn = Config::GetPropertyBool(Config::CameraEnabledConfigKey, true);
    settings.video.sourceID = cameraOn ? SourceID(kCameras, StoredCameraID()) : kNoDevice;
    int preset = Config::GetPropertyInt(Config::CameraQualityPresetConfigKey, -1);
    // The fallback of -1 lies below the first preset, so a missing value and an out-of-range one
    // both end up as 720p30.
    if (preset < Halvoren::kCameraQuality480p30 || preset > Halvoren::kCameraQuality1080p60)
        preset = Halvoren::kCameraQuality720p30;
    ApplyQuality(settings, static_cast<Halvoren::CameraQualityPreset>(preset));
    settings.video.pixelFormat = static_cast<Halvoren::StreamPixelFormat>(1);
    settings.video.colorCharacteristics = Halvoren::VideoColorCharacteristics::BT709();
    settings.video.backgroundBlur = Config::GetPropertyInt(Config::CameraBackgroundBlurConfigKey, 0);
    const bool microphoneOn = Config::GetPropertyBool(Config::MicEnabledConfigKey, true);
    settings.audio.sourceID = microphoneOn ? SourceID(kMicrophones, StoredMicID()) : kNoDevice;
    // The device's own rate, one channel.
    settings.audio.sampleRate = Halvoren::StreamAudioSampleRateNone;
    settings.audio.channelLayout = Halvoren::StreamAudioChannelLayoutMono;
    return settings;
}

} // namespace SavedDeviceSettings
