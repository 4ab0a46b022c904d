/*
 * Turns stream settings into a running camera and microphone and passes the camera's frames on to
 * the stream. Init is the centre: it compares the new settings with the held ones, looks up the
 * chosen devices by index and restarts what changed. A change in the system's device lists leads
 * back to it through UpdateDeviceSelection, which finds the device again by name. Each camera
 * frame first updates the metadata notifier and is then broadcast. settingsMutex_ covers the
 * settings, notifierMutex_ the notifier, and deviceLock_ the switching of devices.
 */
#include "capture/device/DeviceCapture.h"

#include <cmath>

#include <QMediaDevices>

#include "capture/StreamUtils.h"
#include "capture/device/AudioCaptureDevices.h"
#include "capture/device/VideoCaptureDevices.h"
#include "log/Logger.h"

namespace Halvoren::Stream {

namespace {
const char* kCategory = "DeviceCapture";

// Decides whether Init restarts the camera. A setting that is not compared here does not restart
// it when it alone changes.
bool SameVideo(const VideoCaptureSettings& a, const VideoCaptureSettings& b)
{
    return a.sourceID == b.sourceID && a.resolution == b.resolution && a.frameRate == b.frameRate &&
           a.pixelFormat == b.pixelFormat && a.colorCharacteristics == b.colorCharacteristics &&
           a.allowApproximateGamma == b.allowApproximateGamma && a.enableTessaline == b.enableTessaline &&
           a.enhanceQuality == b.enhanceQuality && a.backgroundBlur == b.backgroundBlur && a.codec == b.codec;
}

// When this holds, Init leaves the microphone as it is unless a restart is forced.
bool SameAudio(const AudioCaptureSettings& a, const AudioCaptureSettings& b)
{
    return a.sourceID == b.sourceID && a.sampleFormat == b.sampleFormat && a.sampleRate == b.sampleRate &&
           a.channelLayout == b.channelLayout && a.codec == b.codec && a.enableEchoCancellation == b.enableEchoCancellation;
}

// Matches the index a device carries, not its place in the list. The result is a copy, so it
// outlives the temporary list that callers pass in; it is empty once the device has gone.
std::optional<DeviceCaptureSource> WithIndex(const std::vector<DeviceCaptureSource>& devices, int index)
{
    for (const auto& device : devices)
        if (device.index == index)
            return device;
    return std::nullopt;
}

} // namespace

// ---- DeviceCaptureInterface

DeviceCaptureInterface::DeviceCaptureInterface(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : StreamCapture(std::move(roomDelegate))
{
    // -1 means no source, so both Has...Source methods answer false until Init brings an index of
    // 0 or more.
    settings_.video.sourceID = -1;
    settings_.audio.sourceID = -1;
}

StreamType DeviceCaptureInterface::GetCaptureType() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_.deviceKind == 1 ? StreamType::Participant
           : settings_.deviceKind == 2 ? StreamType::Elgato
                                       : StreamType::Device;
}

BasicStreamSettings DeviceCaptureInterface::GetBasicStreamSettings() const
{
    // GetCaptureType locks settingsMutex_ itself, so it has to run before the lock below is taken.
    const StreamType type = GetCaptureType();
    std::lock_guard lock(settingsMutex_);
    return settings_.Basic(type);
}

bool DeviceCaptureInterface::HasVideoSource() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_.video.sourceID >= 0;
}

bool DeviceCaptureInterface::HasAudioSource() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_.audio.sourceID >= 0;
}

bool DeviceCaptureInterface::Init(const DeviceStreamSettings& settings, bool)
{
    // The settings are swapped under the lock, but applied and announced after it is released, so
    // a slot that runs directly can call getters such as HasVideoSource, which take the same lock.
    // The signals tell of a new source index only, not of other changed settings.
    DeviceStreamSettings previous;
    {
        std::lock_guard lock(settingsMutex_);
        previous = settings_;
        settings_ = settings;
    }
    ApplySettings(settings);
    if (settings.video.sourceID != previous.video.sourceID)
        Q_EMIT VideoCaptureDeviceChanged();
    if (settings.audio.sourceID != previous.audio.sourceID)
        Q_EMIT AudioCaptureDeviceChanged();
    return true;
}

void DeviceCaptureInterface::UpdateDeviceSelection(bool video)
{
    // The new index goes into a copy because Init finds changes by comparing with settings_.
    // Written straight into settings_, old and new would be equal and the camera would not
    // restart.
    DeviceStreamSettings copy;
    {
        std::lock_guard lock(settingsMutex_);
        copy = settings_;
    }
    const auto devices = video ? VideoCaptureDevices::GetAvailableDevices() : AudioCaptureDevices::GetAvailableDevices();
    const auto name = (video ? GetVideoDeviceName() : GetAudioDeviceName()).value_or("");
    // The name comes from the device found at the last Init. If that camera held index 4 and is
    // now listed under 9, the copy gets 9 and Init restarts it; if the index is unchanged, the
    // camera runs on. With neither a match nor a default device the source becomes -1.
    auto chosen = FindDeviceWithName(devices, name);
    if (!chosen)
        chosen = video ? VideoCaptureDevices::GetDefaultDevice() : AudioCaptureDevices::GetDefaultDevice();
    const int index = chosen ? chosen->index : -1;
    int& held = video ? copy.video.sourceID : copy.audio.sourceID;
    LOG(Logger::Debug, kCategory, "%s source updated: %d (was %d)", video ? "Video" : "Audio", index, held);
    held = index;
    // Forced: every change of a device list restarts the microphone too.
    Init(copy, true);
}

void DeviceCaptureInterface::UpdateVideoDeviceSelection()
{
    UpdateDeviceSelection(true);
}

void DeviceCaptureInterface::UpdateAudioDeviceSelection()
{
    UpdateDeviceSelection(false);
}

// ---- DeviceCapture

DeviceCapture::DeviceCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate)
    : DeviceCaptureInterface(std::move(roomDelegate)),
      camera_(std::make_unique<VideoCaptureImpl>()),
      microphone_(this),
      deviceWatcher_(new QMediaDevices(this), [](QMediaDevices*) {}) // the capture, its parent, deletes it
{
    // The signal does not say which device came or went, so the handler reads the whole list
    // again. Naming this as the context ends the connection together with the capture.
    connect(deviceWatcher_.get(), &QMediaDevices::videoInputsChanged, this, [this] {
        LOG(Logger::Debug, kCategory, "Video inputs changed");
        UpdateVideoDeviceSelection();
    });
    connect(deviceWatcher_.get(), &QMediaDevices::audioInputsChanged, this, [this] {
        LOG(Logger::Debug, kCategory, "Audio inputs changed");
        UpdateAudioDeviceSelection();
    });
}

// The frame callback holds a bare this, so the camera is stopped and released here, while the
// notifier, the mutexes and the base class it uses still exist.
DeviceCapture::~DeviceCapture()
{
    DeviceCapture::ShutDownCapture();
    camera_.reset();
}

void DeviceCapture::StartMetadataNotifier(const std::function<void(DeviceMetadata)>& callback)
{
    std::lock_guard lock(notifierMutex_);
    notifier_ = std::make_unique<StreamMetadataNotifier<DeviceMetadata>>();
    notifier_->SetCallback(callback);
    // Forgetting the last report makes the next frame count as changed, so a new callback hears of
    // the current format at once.
    lastMetadata_.reset();
}

void DeviceCapture::StopMetadataNotifier()
{
    // Report runs under this lock too, so a stop waits for a report in progress, and frames that
    // come later find no notifier.
    std::lock_guard lock(notifierMutex_);
    notifier_.reset();
    lastMetadata_.reset();
}

void DeviceCapture::NotifyMetadataChanges(const DeviceMetadata& metadata, bool force)
{
    std::lock_guard lock(notifierMutex_);
    if (!notifier_)
        return;
    // Compared with the last reported values, not with those of the last frame, so small drifts in
    // the rate add up until they count. From 30, a rate of 30.005 is ignored and 29.97 is
    // reported.
    const bool changed = !lastMetadata_ || lastMetadata_->width != metadata.width ||
                         lastMetadata_->height != metadata.height || lastMetadata_->pixelFormat != metadata.pixelFormat ||
                         std::abs(lastMetadata_->frameRate - metadata.frameRate) >= 0.01 ||
                         !(lastMetadata_->colorCharacteristics == metadata.colorCharacteristics);
    if (!force && !changed)
        return;
    lastMetadata_ = metadata;
    notifier_->Report(metadata, true);
}

std::vector<DeviceCaptureSource> DeviceCapture::GetAvailableVideoDevices()
{
    return VideoCaptureDevices::GetAvailableDevices();
}

std::vector<DeviceCaptureSource> DeviceCapture::GetAvailableAudioDevices()
{
    return AudioCaptureDevices::GetAvailableDevices();
}

std::optional<DeviceCaptureSource> DeviceCapture::GetDefaultVideoDevice()
{
    return VideoCaptureDevices::GetDefaultDevice();
}

std::optional<DeviceCaptureSource> DeviceCapture::GetDefaultAudioDevice()
{
    return AudioCaptureDevices::GetDefaultDevice();
}

bool DeviceCapture::Init(const DeviceStreamSettings& settings, bool forceAudioRestart)
{
    LOG(Logger::Debug, kCategory, "Initializing");
    // Taken before DeviceCaptureInterface::Init overwrites settings_; read any later, it would
    // match the new settings and nothing would restart.
    DeviceStreamSettings previous;
    {
        std::lock_guard lock(settingsMutex_);
        previous = settings_;
    }
    const bool videoSame = SameVideo(settings.video, previous.video);
    const bool wasInitialised = initialised_;
    // On the first Init a source index alone turns video on. Later, video that was switched off
    // stays off even if a new camera is chosen. Audio follows the same rule below.
    const bool videoOn = (wasInitialised && !IsVideoCaptureEnabled(false)) ? false : settings.video.sourceID != -1;
    LOG(Logger::Debug, kCategory, "Video capture %s, source %d (was %d)", videoSame ? "not updated" : "updated",
        settings.video.sourceID, previous.video.sourceID);
    const bool audioSame = SameAudio(settings.audio, previous.audio);
    const bool audioOn = (wasInitialised && !IsAudioCaptureEnabled(false)) ? false : settings.audio.sourceID != -1;
    LOG(Logger::Debug, kCategory, "Audio capture %s, source %d (was %d)", audioSame ? "not updated" : "updated",
        settings.audio.sourceID, previous.audio.sourceID);

    // While this is false, SetVideoCaptureEnabled skips its check for an unchanged state, so the
    // calls below really reach the camera. IsCapturing answers false in the meantime.
    initialised_ = false;
    InitCapture();
    // Has to come before the camera starts, since SetVideoCaptureEnabled reads resolution and rate
    // from settings_. It also runs before deviceLock_ is taken, so its signals are not sent under
    // that lock.
    DeviceCaptureInterface::Init(settings, forceAudioRestart);

    // Held to the end of Init, while SetVideoCaptureEnabled takes it again on the same thread, so
    // this lock has to be one that permits re-entry.
    std::lock_guard lock(deviceLock_);
    cameraPresent_ = false;
    chosenCamera_ = DeviceCaptureSource();
    if (settings.video.sourceID != -1) {
        if (const auto camera = WithIndex(GetAvailableVideoDevices(), settings.video.sourceID)) {
            cameraPresent_ = true;
            chosenCamera_ = *camera;
        }
    }
    microphonePresent_ = false;
    chosenMicrophone_ = DeviceCaptureSource();
    if (settings.audio.sourceID != -1) {
        if (const auto microphone = WithIndex(GetAvailableAudioDevices(), settings.audio.sourceID)) {
            microphonePresent_ = true;
            chosenMicrophone_ = *microphone;
        }
    }
    if (!videoSame) {
        // The camera starts again even when only its rate changed.
        cameraRunning_ = false;
        LOG(Logger::Debug, kCategory, "%s video capture", videoOn ? "Enabling" : "Disabling");
        SetVideoCaptureEnabled(videoOn);
    }
    if (!audioSame || forceAudioRestart) {
        // Presence decides here, not audioOn: a microphone that was found is started, and one that
        // is missing is stopped. audioOn is handed on separately below.
        if (microphonePresent_) {
            LOG(Logger::Debug, kCategory, "Starting audio capture");
            microphone_.Start(settings.audio);
        } else {
            LOG(Logger::Debug, kCategory, "Stopping audio capture");
            microphone_.Stop();
        }
    }
    LOG(Logger::Debug, kCategory, "%s audio capture", audioOn ? "Enabling" : "Disabling");
    SetAudioCaptureEnabled(audioOn);
    initialised_ = true;
    return true;
}

void DeviceCapture::SetVideoCaptureEnabled(bool enabled)
{
    // The flag is recorded first, because the check below compares it with cameraRunning_.
    StreamCapture::SetVideoCaptureEnabled(enabled);
    if (!camera_)
        return;
    std::lock_guard lock(deviceLock_);
    // Once Init is done, a repeated request for the state the camera is already in ends here, so
    // enabling twice does not restart it.
    if (initialised_ && IsVideoCaptureEnabled(false) == cameraRunning_)
        return;
    if (!enabled) {
        camera_->StopCapture();
        cameraRunning_ = false;
        return;
    }
    if (!cameraPresent_) {
        // The index is not among the cameras: nothing runs, so nothing may claim to capture.
        cameraRunning_ = false;
        return;
    }
    VideoCaptureSettings video;
    {
        // settingsMutex_ is taken inside deviceLock_. Code that took the two the other way round
        // could deadlock with this.
        std::lock_guard settingsLock(settingsMutex_);
        video = settings_.video;
    }
    int width = 0;
    int height = 0;
    StreamUtils::GetDimensionsForResolution(video.resolution, width, height);
    if (width <= 0 || height <= 0) {
        LOG(Logger::Error, kCategory, "Camera not started: resolution %d is none of 480, 720, 1080, 1440, 2160",
            static_cast<int>(video.resolution));
        // An earlier capture may still be running with the old settings, so it is stopped before
        // cameraRunning_ says that nothing runs.
        camera_->StopCapture();
        cameraRunning_ = false;
        return;
    }
    const double rate = video.frameRate > 0 ? video.frameRate : 30.0;
    // The lambda keeps the requested rate by value, so the metadata shows that rate and not a
    // measured one. A changed rate arrives with the restart it causes.
    const bool started =
        camera_->StartCapture(width, height, rate, chosenCamera_.index, [this, rate](const RTC::VideoFrame& frame) {
            // The camera session hands over I420 pictures; their size follows the camera's formats.
            DeviceMetadata metadata;
            metadata.width = frame.width();
            metadata.height = frame.height();
            metadata.frameRate = rate;
            metadata.pixelFormat = kStreamPixelFormat8Bit420;
            metadata.colorCharacteristics = frame.color_space()
                                                ? VideoColorCharacteristics::FromWebRTC(*frame.color_space())
                                                : VideoColorCharacteristics::BT709();
            // Reported before the frame goes out, so a change of size is reported ahead of the
            // first frame that has it.
            NotifyMetadataChanges(metadata, false);
            BroadcastVideoFrame(frame, false);
        });
    // After a failed start the enabled flag stays on while this is false; the two differ, so the
    // next call with true tries again.
    cameraRunning_ = started;
}

void DeviceCapture::SetAudioCaptureEnabled(bool enabled)
{
    StreamCapture::SetAudioCaptureEnabled(enabled);
}

// Settings and chosen devices are kept, so enabling video again starts the same camera. A later
// Init finds both switched off and leaves them off.
void DeviceCapture::StopCapture()
{
    SetVideoCaptureEnabled(false);
    SetAudioCaptureEnabled(false);
}

void DeviceCapture::ShutDownCapture()
{
    StreamCapture::ShutDownCapture();
    SetVideoCaptureEnabled(false);
    SetAudioCaptureEnabled(false);
}

// Only the camera counts: with audio alone this is false.
bool DeviceCapture::IsCapturing() const
{
    return initialised_ && cameraRunning_;
}

void DeviceCapture::SetExportNextFrame()
{
    camera_->SetExportNextFrame();
}

void DeviceCapture::SetExportFrameFileName(const std::string& fileName)
{
    camera_->SetExportFrameFileName(fileName);
}

// Gives the name found by the last Init rather than asking the system, which lets
// UpdateDeviceSelection look for the old device in a new list.
std::optional<std::string> DeviceCapture::GetVideoDeviceName() const
{
    if (!cameraPresent_)
        return std::nullopt;
    return chosenCamera_.name;
}

std::optional<std::string> DeviceCapture::GetAudioDeviceName() const
{
    if (!microphonePresent_)
        return std::nullopt;
    return chosenMicrophone_.name;
}

} // namespace Halvoren::Stream
