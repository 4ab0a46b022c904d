#pragma once

#include <atomic>

#include <memory>
#include <mutex>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "modules/Room/RoomTypes.h"

class LiveRoom;
class VideoFrameController;

namespace Halvoren {
class CameraCaptureSession;
class VideoFrameBuffer;
}

// One entry of a device list: -1 "None", -2 the system's default device, else the device's index in
// the core's enumeration.
class DeviceInfo : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
public:
    DeviceInfo(int deviceId, const QString& deviceName) : id(deviceId), name(deviceName) {}

    const int id;
    const QString name;
};

// The camera and microphone the user picks before entering a room, each with its on/off switch. It
// starts from the stored choice and, when the user enters the room, stores the new one, which the
// room's first join reads (LoadParticipantStreamSettings). In Conference mode the chosen camera is
// previewed in the lobby's preview item while the camera is on. The live room keeps one per lobby; QML
// reaches it as the lobby's `deviceSettings`. GUI thread only, except the preview's frames, which come on
// the capture session's thread and are queued to the GUI thread; the session is stopped (and its
// thread joined) before this object goes. captureMutex guards the session.
class MainDeviceSettingsController : public QQuickItem,
                                     public std::enable_shared_from_this<MainDeviceSettingsController> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the live room")
    Q_PROPERTY(QList<DeviceInfo*> cameras READ GetCameras NOTIFY CamerasChanged)
    Q_PROPERTY(QList<DeviceInfo*> mics READ GetMics NOTIFY MicsChanged)
    Q_PROPERTY(int selectedCameraId READ GetSelectedCameraID WRITE SetSelectedCameraID NOTIFY SelectedCameraIDChanged)
    Q_PROPERTY(int selectedMicId READ GetSelectedMicID WRITE SetSelectedMicID NOTIFY SelectedMicIDChanged)
    Q_PROPERTY(bool isCameraEnabled READ IsCameraEnabled WRITE SetCameraEnabled NOTIFY IsCameraEnabledChanged)
    Q_PROPERTY(bool isMicEnabled READ IsMicEnabled WRITE SetMicEnabled NOTIFY IsMicEnabledChanged)
public:
    static constexpr int kNoDevice = -1;
    static constexpr int kDefaultDevice = -2;

    // Reads the stored choice; without a live room the controller stays empty.
    explicit MainDeviceSettingsController(std::weak_ptr<LiveRoom> liveRoom);
    ~MainDeviceSettingsController() override;

    QList<DeviceInfo*> GetCameras() const { return cameras; }
    QList<DeviceInfo*> GetMics() const { return mics; }
    void UpdateCameras();
    void UpdateMics();

    int GetSelectedCameraID() const { return selectedCameraId; }
    int GetSelectedMicID() const { return selectedMicId; }
    QString GetSelectedCameraName() const { return selectedCameraName; }
    QString GetSelectedMicName() const { return selectedMicName; }
    void SetSelectedCameraID(int id);
    void SetSelectedMicID(int id);
    bool IsCameraEnabled() const { return cameraEnabled; }
    bool IsMicEnabled() const { return micEnabled; }
    void SetCameraEnabled(bool on);
    void SetMicEnabled(bool on);

    // List ID of a stored name: empty or "default…" the default device, "None" or a device that is not
    // present none, else the device's index. Case is ignored.
    static int GetVideoCaptureDeviceIndexWithName(const QString& name);
    static int GetAudioCaptureDeviceIndexWithName(const QString& name);
    // Name of a list ID: "Default: " and the default device's name, "None", or the device's name.
    static QString GetVideoCaptureDeviceNameWithIndex(int id);
    static QString GetAudioCaptureDeviceNameWithIndex(int id);

    // Writes the choice where the room's join reads it; a default entry is stored as "default".
    void StoreSettings() const;
    // The stream ID under which the core hands the room frames meant for this preview.
    static const std::string& GetCaptureStreamID();
    // Media threads: a frame for the preview, shown on the GUI thread.
    void SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    int GetPreviewFrameCount() const { return previewFrames.load(std::memory_order_relaxed); }
    // The lobby's camera preview: fed while the camera is on.
    void SetVideoFrameController(VideoFrameController* preview);
    // Ends the preview and, in Conference mode only, starts it again with the chosen camera.
    void UpdateCaptureState(RoomMode mode);
    bool IsPreviewRunning() const;

    // Entering the room: stores the choice, then ends the settings. Nothing without a live room.
    Q_INVOKABLE void activateSettingsAndTerminate();
    // Leaving the lobby another way: ends the settings without storing. Acts once.
    Q_INVOKABLE void terminate();
    bool IsTerminated() const;

Q_SIGNALS:
    void CamerasChanged();
    void MicsChanged();
    void SelectedCameraIDChanged();
    void SelectedMicIDChanged();
    void SelectedCameraNameChanged();
    void SelectedMicNameChanged();
    void IsCameraEnabledChanged();
    void IsMicEnabledChanged();

private:
    void InitSettings();
    void StartPreview();
    void StopPreview();
    void ShowPreviewFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);

    std::weak_ptr<LiveRoom> liveRoom;
    mutable std::mutex terminateMutex;
    bool terminated = false;
    QList<DeviceInfo*> cameras;
    QList<DeviceInfo*> mics;
    bool cameraSelected = false;
    int selectedCameraId = kNoDevice;
    QString selectedCameraName;
    bool cameraEnabled = false;
    bool micSelected = false;
    int selectedMicId = kNoDevice;
    QString selectedMicName;
    bool micEnabled = false;
    QPointer<VideoFrameController> preview;
    std::atomic<int> previewFrames{0};
    RoomMode previewMode = RoomMode::Conference;
    mutable std::mutex captureMutex;
    std::unique_ptr<Halvoren::CameraCaptureSession> capture;
};
