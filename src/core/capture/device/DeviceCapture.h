#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioCapturer.h"
#include "capture/StreamCapture.h"
#include "capture/StreamMetadataNotifier.h"
#include "capture/StreamSettings.h"
#include "capture/device/DeviceCaptureSource.h"
#include "capture/device/VideoCaptureImpl.h"

class QMediaDevices;

namespace Halvoren {

// What a camera stream currently delivers.
struct DeviceMetadata {
    int width = 0;
    int height = 0;
    double frameRate = 0;
    StreamPixelFormat pixelFormat = kStreamPixelFormatNone;
    VideoColorCharacteristics colorCharacteristics;

    bool operator==(const DeviceMetadata& other) const = default;
};

namespace Stream {

// A camera with its microphone (the participant camera, a capture device, an Elgato device), each
// chosen by index in the settings and found again by name when the system's device lists change.
class DeviceCaptureInterface : public StreamCapture {
    Q_OBJECT
public:
    explicit DeviceCaptureInterface(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});

    StreamType GetCaptureType() const override;
    BasicStreamSettings GetBasicStreamSettings() const override;
    StreamSettings* GetStreamSettings() override { return &settings_; }
    bool ShouldEmulateScreencast() const override { return false; }
    bool HasVideoSource() const override;
    bool HasAudioSource() const override;

    // Takes the settings; signals a change of camera or microphone index. Always true here.
    virtual bool Init(const DeviceStreamSettings& settings, bool forceAudioRestart);
    virtual std::optional<std::string> GetVideoDeviceName() const = 0;
    virtual std::optional<std::string> GetAudioDeviceName() const = 0;
    // A new observer replaces the previous one and hears the next change; stopping drops it.
    virtual void StartMetadataNotifier(const std::function<void(DeviceMetadata)>& callback) = 0;
    virtual void StopMetadataNotifier() = 0;

    // After a device-list change: the chosen device again by name, else the system default, else none.
    void UpdateVideoDeviceSelection();
    void UpdateAudioDeviceSelection();

Q_SIGNALS:
    void VideoCaptureDeviceChanged();
    void AudioCaptureDeviceChanged();

protected:
    void UpdateDeviceSelection(bool video);

    mutable std::mutex settingsMutex_;
    DeviceStreamSettings settings_;
};

// The concrete camera-and-microphone capture: the camera through VideoCaptureImpl, the microphone
// through AudioCapturer.
// Threads: Init from the stream manager's thread and from the device-list handlers on the capture's
// own (Qt) thread; deviceLock (recursive) serialises the device look-up and the starts and stops.
// Camera frames arrive on the camera session's thread, microphone audio on the capturer's worker.
class DeviceCapture : public DeviceCaptureInterface {
    Q_OBJECT
public:
    explicit DeviceCapture(std::weak_ptr<CaptureRoomDelegate> roomDelegate = {});
    ~DeviceCapture() override;

    bool Init(const DeviceStreamSettings& settings, bool forceAudioRestart) override;
    void ShutDownCapture() override;
    bool IsCapturing() const override;
    void SetVideoCaptureEnabled(bool enabled) override;
    void SetAudioCaptureEnabled(bool enabled) override;
    void StopCapture();
    void SetExportNextFrame() override;
    void SetExportFrameFileName(const std::string& fileName) override;
    std::optional<std::string> GetVideoDeviceName() const override;
    std::optional<std::string> GetAudioDeviceName() const override;
    void StartMetadataNotifier(const std::function<void(DeviceMetadata)>& callback) override;
    void StopMetadataNotifier() override;
    // Reports the value when forced, when it is the first, or when it differs from the last one
    // (frame rates only by 0.01 or more).
    void NotifyMetadataChanges(const DeviceMetadata& metadata, bool force);

    static std::vector<DeviceCaptureSource> GetAvailableVideoDevices();
    static std::vector<DeviceCaptureSource> GetAvailableAudioDevices();
    static std::optional<DeviceCaptureSource> GetDefaultVideoDevice();
    static std::optional<DeviceCaptureSource> GetDefaultAudioDevice();

private:
    std::unique_ptr<VideoCaptureImpl> camera_;
    AudioCapturer microphone_;
    std::recursive_mutex deviceLock_;
    std::atomic<bool> initialised_ {false};
    std::atomic<bool> cameraRunning_ {false};
    bool cameraPresent_ = false;
    DeviceCaptureSource chosenCamera_;
    bool microphonePresent_ = false;
    DeviceCaptureSource chosenMicrophone_;
    std::shared_ptr<QMediaDevices> deviceWatcher_;
    // Guards the notifier pointer; camera frames report through it on the camera's thread.
    std::mutex notifierMutex_;
    std::unique_ptr<StreamMetadataNotifier<DeviceMetadata>> notifier_;
    std::optional<DeviceMetadata> lastMetadata_;
};

} // namespace Stream

} // namespace Halvoren
