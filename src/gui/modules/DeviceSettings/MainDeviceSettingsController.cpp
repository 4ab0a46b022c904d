/*
 * Carries a camera and microphone choice from stored configuration to list entries and back, and
 * runs a camera preview beside it. The constructor fills both lists, then InitSettings applies the
 * stored names; activateSettingsAndTerminate writes the choice back and ends the preview. With a
 * preview item attached, camera changes pass through UpdateCaptureState, which stops the running
 * capture and starts another only in conference mode and before termination. Captured frames are
 * queued to this object's thread, where ShowPreviewFrame hands them on. captureMutex guards the
 * session pointer, terminateMutex the one-way terminated flag.
 */
#include "modules/DeviceSettings/MainDeviceSettingsController.h"

#include <optional>
#include <vector>

#include "capture/device/CameraCaptureSession.h"
#include "capture/device/VideoCaptureDevices.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Renderer/VideoFrameController.h"
#include "room/stream/StreamSourceUtils.h"
#include "video/VideoFrameBuffer.h"

namespace Config = Halvoren::Configuration;
namespace Sources = Halvoren::StreamSourceUtils;
using Halvoren::DeviceCaptureSource;
using Halvoren::Logger;

namespace {

constexpr const char* kCategory = "MainDeviceSettings";
const QString kDeviceNameNone = QStringLiteral("None");

// The camera or microphone half of the device lookups.
struct DeviceKind {
    const char* label; // "video" or "audio", for the log
    // Function pointers let the same helpers serve both kinds; an empty optional from a lookup
    // means there is no such device.
    std::vector<DeviceCaptureSource> (*list)();
    std::optional<DeviceCaptureSource> (*defaultDevice)();
    std::optional<DeviceCaptureSource> (*withName)(const std::string&);
    std::optional<DeviceCaptureSource> (*withIndex)(int);
};

const DeviceKind kCameras{"video", &Sources::GetVideoCaptureDevices, &Sources::GetVideoCaptureDeviceDefault,
                          &Sources::GetVideoCaptureDeviceWithName, &Sources::GetVideoCaptureDeviceWithIndex};
const DeviceKind kMicrophones{"audio", &Sources::GetAudioCaptureDevices, &Sources::GetAudioCaptureDeviceDefault,
                              &Sources::GetAudioCaptureDeviceWithName, &Sources::GetAudioCaptureDeviceWithIndex};

// A prefix test, because the default entry's name includes the current device: both the stored
// "default" and a shown "Default: Webcam" match.
bool IsDefaultName(const QString& name)
{
    return name.toLower().startsWith(QStringLiteral("default"));
}

// Special names are settled before the device lookup. An empty name means the default device,
// while a name that matches no device, such as that of an unplugged camera, gives kNoDevice rather
// than the default.
int IndexWithName(const DeviceKind& kind, const QString& name)
{
    if (name.isEmpty() || IsDefaultName(name))
        return MainDeviceSettingsController::kDefaultDevice;
    if (name.compare(kDeviceNameNone, Qt::CaseInsensitive) == 0)
        return MainDeviceSettingsController::kNoDevice;
    const auto device = kind.withName(name.toStdString());
    return device ? device->index : MainDeviceSettingsController::kNoDevice;
}

QString NameWithIndex(const DeviceKind& kind, int id)
{
    if (id == MainDeviceSettingsController::kDefaultDevice) {
        const auto device = kind.defaultDevice();
        // Without a default device this reads "Default: None", which IsDefaultName still
        // recognises.
        return QStringLiteral("Default: ") + (device ? QString::fromStdString(device->name) : kDeviceNameNone);
    }
    if (id == MainDeviceSettingsController::kNoDevice)
        return kDeviceNameNone;
    const auto device = kind.withIndex(id);
    return device ? QString::fromStdString(device->name) : kDeviceNameNone;
}

// "None", the default entry, then every device in the core's order.
void Rebuild(QList<DeviceInfo*>& list, const DeviceKind& kind)
{
    // The list owns its entries through raw pointers. qDeleteAll leaves them dangling, so the
    // clear must follow, and entries handed out earlier are invalid after a rebuild.
    qDeleteAll(list);
    list.clear();
    list.append(new DeviceInfo(MainDeviceSettingsController::kNoDevice, kDeviceNameNone));
    const QString defaultName = NameWithIndex(kind, MainDeviceSettingsController::kDefaultDevice);
    LOG(Logger::Info, kCategory, "Default %s input: %s", kind.label, qPrintable(defaultName));
    list.append(new DeviceInfo(MainDeviceSettingsController::kDefaultDevice, defaultName));
    for (const DeviceCaptureSource& device : kind.list()) {
        LOG(Logger::Info, kCategory, "%s input: %d | %s | %s", kind.label, device.index, device.name.c_str(),
            device.uniqueID.c_str());
        list.append(new DeviceInfo(device.index, QString::fromStdString(device.name)));
    }
}

// Drops the device part of a default entry, so the choice keeps following the default device:
// "Default: Webcam" is stored as "default" and loads as kDefaultDevice. Other names, "None"
// included, are stored unchanged.
std::string StoredName(const QString& name)
{
    return IsDefaultName(name) ? std::string("default") : name.toStdString();
}

} // namespace

MainDeviceSettingsController::MainDeviceSettingsController(std::weak_ptr<LiveRoom> room) : liveRoom(std::move(room))
{
    // Without a live room the lists stay empty and no stored settings are applied.
    if (!liveRoom.lock())
        return;
    UpdateCameras();
    UpdateMics();
    InitSettings();
}

MainDeviceSettingsController::~MainDeviceSettingsController()
{
    // Comes first, so that the capture callback, which uses this object, has ended before anything
    // is destroyed.
    terminate();
    qDeleteAll(cameras);
    qDeleteAll(mics);
}

void MainDeviceSettingsController::UpdateCameras()
{
    Rebuild(cameras, kCameras);
    Q_EMIT CamerasChanged();
}

void MainDeviceSettingsController::UpdateMics()
{
    Rebuild(mics, kMicrophones);
    Q_EMIT MicsChanged();
}

void MainDeviceSettingsController::InitSettings()
{
    // A missing name falls back to an empty string, which selects the default device; both enabled
    // flags fall back to true.
    SetSelectedCameraID(GetVideoCaptureDeviceIndexWithName(
        QString::fromStdString(Config::GetPropertyString(Halvoren::Configuration::CameraNameConfigKey, {}))));
    SetSelectedMicID(GetAudioCaptureDeviceIndexWithName(
        QString::fromStdString(Config::GetPropertyString(Halvoren::Configuration::MicNameConfigKey, {}))));
    SetCameraEnabled(Config::GetPropertyBool(Halvoren::Configuration::CameraEnabledConfigKey, true));
    SetMicEnabled(Config::GetPropertyBool(Halvoren::Configuration::MicEnabledConfigKey, true));
}

void MainDeviceSettingsController::SetSelectedCameraID(int id)
{
    // The first call passes even when the id equals the initial value, so the name is filled in
    // and the signals fire once.
    if (cameraSelected && id == selectedCameraId)
        return;
    cameraSelected = true;
    selectedCameraId = id;
    Q_EMIT SelectedCameraIDChanged();
    // The new id must be stored by now, since the restarted preview reads selectedCameraId.
    if (preview)
        UpdateCaptureState(previewMode);
    const QString name = GetVideoCaptureDeviceNameWithIndex(id);
    // Compared apart from the id, because two devices can share a name: moving between them
    // changes the id alone.
    if (name != selectedCameraName) {
        selectedCameraName = name;
        Q_EMIT SelectedCameraNameChanged();
    }
}

void MainDeviceSettingsController::SetSelectedMicID(int id)
{
    // As with the camera, the first selection is never skipped; no capture depends on the
    // microphone here.
    if (micSelected && id == selectedMicId)
        return;
    micSelected = true;
    selectedMicId = id;
    Q_EMIT SelectedMicIDChanged();
    const QString name = GetAudioCaptureDeviceNameWithIndex(id);
    if (name != selectedMicName) {
        selectedMicName = name;
        Q_EMIT SelectedMicNameChanged();
    }
}

void MainDeviceSettingsController::SetCameraEnabled(bool on)
{
    if (on == cameraEnabled)
        return;
    cameraEnabled = on;
    Q_EMIT IsCameraEnabledChanged();
    if (preview) {
        preview->SetVideoFrameEnabled(on);
        // Runs for both states: StartPreview returns early when the camera is off, so switching
        // off only stops the capture.
        UpdateCaptureState(previewMode);
    }
}

void MainDeviceSettingsController::SetMicEnabled(bool on)
{
    if (on == micEnabled)
        return;
    micEnabled = on;
    Q_EMIT IsMicEnabledChanged();
}

int MainDeviceSettingsController::GetVideoCaptureDeviceIndexWithName(const QString& name)
{
    return IndexWithName(kCameras, name);
}

int MainDeviceSettingsController::GetAudioCaptureDeviceIndexWithName(const QString& name)
{
    return IndexWithName(kMicrophones, name);
}

QString MainDeviceSettingsController::GetVideoCaptureDeviceNameWithIndex(int id)
{
    return NameWithIndex(kCameras, id);
}

QString MainDeviceSettingsController::GetAudioCaptureDeviceNameWithIndex(int id)
{
    return NameWithIndex(kMicrophones, id);
}

void MainDeviceSettingsController::StoreSettings() const
{
    // Names are stored rather than indexes; InitSettings turns them back into indexes against the
    // devices then present.
    Config::SetPropertyString(Halvoren::Configuration::CameraNameConfigKey, StoredName(selectedCameraName));
    Config::SetPropertyBool(Halvoren::Configuration::CameraEnabledConfigKey, cameraEnabled);
    Config::SetPropertyString(Halvoren::Configuration::MicNameConfigKey, StoredName(selectedMicName));
    Config::SetPropertyBool(Halvoren::Configuration::MicEnabledConfigKey, micEnabled);
}

void MainDeviceSettingsController::activateSettingsAndTerminate()
{
    // With the room gone nothing is stored, and ending the preview is left to the destructor.
    if (!liveRoom.lock())
        return;
    StoreSettings();
    terminate();
}

void MainDeviceSettingsController::terminate()
{
    {
        std::lock_guard lock(terminateMutex);
        if (terminated)
            return;
        // Set before the preview is stopped, so UpdateCaptureState can no longer start another.
        // The lock is released first, because stopping waits for the capture thread.
        terminated = true;
    }
    StopPreview();
}

void MainDeviceSettingsController::SetVideoFrameController(VideoFrameController* item)
{
    // Attaching an item starts no capture; that takes a call to UpdateCaptureState. With null,
    // frames still queued are dropped.
    preview = item;
    if (preview)
        preview->SetVideoFrameEnabled(cameraEnabled);
}

void MainDeviceSettingsController::UpdateCaptureState(RoomMode mode)
{
    // Remembered so that the camera setters can restart the preview in the same mode.
    previewMode = mode;
    StopPreview();
    if (mode == RoomMode::Conference && !IsTerminated())
        StartPreview();
}

bool MainDeviceSettingsController::IsPreviewRunning() const
{
    std::lock_guard lock(captureMutex);
    return capture != nullptr;
}

void MainDeviceSettingsController::StartPreview()
{
    if (!cameraEnabled || !preview || selectedCameraId == kNoDevice)
        return;
    // Stays empty when the default is chosen but none exists, which ends in the same warning as a
    // camera that has gone.
    std::optional<int> index;
    if (selectedCameraId == kDefaultDevice) {
        if (const auto device = Halvoren::VideoCaptureDevices::GetDefaultDevice())
            index = device->index;
    } else {
        index = selectedCameraId;
    }
    const auto device = index ? Halvoren::VideoCaptureDevices::GetDevice(*index) : std::nullopt;
    if (!device) {
        LOG(Logger::Warning, kCategory, "No camera to preview");
        return;
    }
    std::lock_guard lock(captureMutex);
    capture = std::make_unique<Halvoren::CameraCaptureSession>();
    // The session is stopped, and its thread joined, before this object goes: `this` outlives every frame.
    capture->StartCapture(Halvoren::CameraBackend::Current(), *device, 1280, 720, 30,
                          [this](const Halvoren::RTC::VideoFrame& frame) {
                              // Converted on the capture side, so the queued call holds its own
                              // buffer. The callback takes no lock and therefore cannot block on
                              // captureMutex, held while the capture starts.
                              auto buffer = Halvoren::VideoFrameBuffer::FromWebRTCFrame(frame);
                              if (!buffer)
                                  return;
                              // Queued so the preview item is touched only on this object's
                              // thread; Qt discards calls still pending when the object is
                              // destroyed.
                              QMetaObject::invokeMethod(
                                  this, [this, buffer = std::move(buffer)] { ShowPreviewFrame(buffer); },
                                  Qt::QueuedConnection);
                          });
}

void MainDeviceSettingsController::StopPreview()
{
    std::unique_ptr<Halvoren::CameraCaptureSession> stopped;
    {
        std::lock_guard lock(captureMutex);
        // Emptying the pointer under the lock makes IsPreviewRunning false at once, while the
        // slower stop below runs without holding up other users of the mutex.
        stopped = std::move(capture);
    }
    if (stopped)
        stopped->StopCapture();
    // Clears the last picture; frames still queued cannot bring it back while no session runs.
    if (preview)
        preview->SetCurrentFrame(nullptr);
}

const std::string& MainDeviceSettingsController::GetCaptureStreamID()
{
    static const std::string id = "device-settings-preview";
    return id;
}

void MainDeviceSettingsController::SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // Counts null frames too. Relaxed order is enough for a counter that publishes no other data.
    previewFrames.fetch_add(1, std::memory_order_relaxed);
    if (!frame)
        return;
    // Captured by value, the shared pointer keeps the frame alive until the queued call has run.
    QMetaObject::invokeMethod(
        this, [this, frame] { ShowPreviewFrame(frame); }, Qt::QueuedConnection);
}

void MainDeviceSettingsController::ShowPreviewFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // A frame queued before the preview ended is dropped.
    if (preview && IsPreviewRunning())
        preview->SetCurrentFrame(frame);
}

bool MainDeviceSettingsController::IsTerminated() const
{
    std::lock_guard lock(terminateMutex);
    return terminated;
}
