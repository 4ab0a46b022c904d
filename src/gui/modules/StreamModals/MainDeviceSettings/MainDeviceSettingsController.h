#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "audio/AudioPlaybackDeviceManager.h"
#include "capture/StreamSettings.h"
#include "modules/Room/RoomTypes.h"
#include "modules/Room/SavedDeviceSettings.h"

class DeviceChangeWatcher;
class RoomModalHost;
class RoomInformation;
class RoomStreamList;
class VideoFrameController;

namespace Halvoren {
class VideoFrameBuffer;
}

// One entry of a device list: -1 "None", -2 the system's default device (cameras and microphones),
// else the device's index in the core's enumeration (for speakers, 0 is the default output).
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

// The user's camera, microphone and speaker with their switches and options, as the lobby shows them
// before the room and the device-settings modal inside it (isModalLayout). It starts from the stored
// settings (and, in the modal, the room's current switches), keeps the lists current as devices come
// and go, previews the chosen camera in Conference mode while the camera is on, and, on entering the
// room or SAVE, applies the settings to the room and stores them. The room's dialogs keep one at a time.
// Threads: the GUI thread for everything, except SetCurrentVideoFrame and the microphone's levels,
// which come on capture threads and are queued to the GUI thread, where the preview item and the meter
// are. terminateMutex guards terminated, so the preview ends once; captureMutex (recursive: a state
// update ends and starts the preview under it) serialises starting and ending the preview capture.
class MainDeviceSettingsController : public QQuickItem,
                                     public std::enable_shared_from_this<MainDeviceSettingsController> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the room's dialogs")
    Q_PROPERTY(QList<DeviceInfo*> cameras READ GetCameras NOTIFY CamerasChanged)
    Q_PROPERTY(QList<DeviceInfo*> mics READ GetMics NOTIFY MicsChanged)
    Q_PROPERTY(QList<DeviceInfo*> speakers READ GetSpeakers NOTIFY SpeakersChanged)
    Q_PROPERTY(int selectedCameraId READ GetSelectedCameraID WRITE WriteSelectedCameraID NOTIFY SelectedCameraIDChanged)
    Q_PROPERTY(int selectedMicId READ GetSelectedMicID WRITE WriteSelectedMicID NOTIFY SelectedMicIDChanged)
    Q_PROPERTY(int selectedSpeakerId READ GetSelectedSpeakerID WRITE WriteSelectedSpeakerID NOTIFY SelectedSpeakerIDChanged)
    Q_PROPERTY(int roomMode READ GetRoomModeValue NOTIFY RoomModeChanged)
    Q_PROPERTY(bool isModalLayout READ IsModalLayout WRITE SetModalLayout NOTIFY IsModalLayoutChanged)
    Q_PROPERTY(bool isCameraEnabled READ IsCameraEnabled WRITE SetCameraEnabled NOTIFY IsCameraEnabledChanged)
    Q_PROPERTY(int cameraQuality READ GetCameraResolution WRITE WriteCameraResolution NOTIFY CameraResolutionChanged)
    Q_PROPERTY(int backgroundBlur READ GetBackgroundBlur WRITE WriteBackgroundBlur NOTIFY BackgroundBlurChanged)
    Q_PROPERTY(bool isMicEnabled READ IsMicEnabled WRITE SetMicEnabled NOTIFY IsMicEnabledChanged)
    // Whether the chosen microphone is a device this computer has (the default entry names none when
    // it has no microphone at all): without one nothing is captured, whatever isMicEnabled says.
    Q_PROPERTY(bool hasMic READ HasMic NOTIFY HasMicChanged)
    Q_PROPERTY(float micVolume READ GetMicVolume WRITE SetMicVolume NOTIFY MicVolumeChanged)
    Q_PROPERTY(int noiseSuppression READ GetNoiseSuppression WRITE SetNoiseSuppression NOTIFY NoiseSuppressionChanged)
    Q_PROPERTY(bool isSpeakerEnabled READ IsSpeakerEnabled WRITE SetSpeakerEnabled NOTIFY IsSpeakerEnabledChanged)
    Q_PROPERTY(bool downmixMultichannelEnabled READ IsDownmixMultichannelEnabled WRITE SetDownmixMultichannelEnabled
                   NOTIFY DownmixMultichannelEnabledChanged)
    Q_PROPERTY(QString pushToTalkKey READ GetPushToTalkKey WRITE SetPushToTalkKey NOTIFY PushToTalkKeyChanged)
public:
    static constexpr int kNoDevice = SavedDeviceSettings::kNoDevice;
    static constexpr int kDefaultDevice = SavedDeviceSettings::kDefaultDevice;
    static constexpr int kDefaultSpeaker = 0;

    // Reads the stored settings; without a host and its room the controller stays empty (no lists, no
    // watcher).
    // playback: the speaker choice carried over from a previous room, in place of the stored one.
    explicit MainDeviceSettingsController(std::weak_ptr<RoomModalHost> host, bool modalLayout = false,
                                          std::optional<Halvoren::AudioPlaybackSettings> playback = std::nullopt);
    ~MainDeviceSettingsController() override;

    QList<DeviceInfo*> GetCameras() const { return cameras; }
    QList<DeviceInfo*> GetMics() const { return mics; }
    QList<DeviceInfo*> GetSpeakers() const { return speakers; }
    void UpdateCameras();
    void UpdateMics();
    void UpdateSpeakers();

    int GetSelectedCameraID() const { return selectedCameraId; }
    int GetSelectedMicID() const { return selectedMicId; }
    int GetSelectedSpeakerID() const { return selectedSpeakerId; }
    // force re-applies an unchanged ID (a new default device, a re-listed one); restart restarts the
    // preview on the device.
    void SetSelectedCameraID(int id, bool force = false, bool restart = true);
    void SetSelectedMicID(int id, bool force = false, bool restart = true);
    void SetSelectedSpeakerID(int id, bool force = false);
    QString GetSelectedCameraName() const { return selectedCameraName; }
    QString GetSelectedMicName() const { return selectedMicName; }
    QString GetSelectedSpeakerName() const { return selectedSpeakerName; }
    void SetSelectedCameraName(const QString& name);
    void SetSelectedMicName(const QString& name);
    void SetSelectedSpeakerName(const QString& name);
    // The selection re-resolved by name after a list change: a device that went gives -1.
    int GetUpdatedCameraID() const;
    int GetUpdatedMicID() const;
    int GetUpdatedSpeakerID() const;
    Q_INVOKABLE void emitSelectedCameraId() { Q_EMIT SelectedCameraIDChanged(); }
    Q_INVOKABLE void emitSelectedMicId() { Q_EMIT SelectedMicIDChanged(); }
    Q_INVOKABLE void emitSelectedSpeakerId() { Q_EMIT SelectedSpeakerIDChanged(); }

    bool IsModalLayout() const { return isModalLayout; }
    void SetModalLayout(bool modal);
    RoomMode GetRoomMode() const;

    // List ID of a stored name: empty or "default…" the default device (speakers: 0), "None" or a device
    // that is not present none, else the device's index. Case is ignored.
    static int GetVideoCaptureDeviceIndexWithName(const QString& name);
    static int GetAudioCaptureDeviceIndexWithName(const QString& name);
    static int GetAudioPlaybackDeviceIndexWithName(const QString& name);
    // Name of a list ID: "Default: " and the default device's name, "None", or the device's name.
    static QString GetVideoCaptureDeviceNameWithIndex(int id);
    static QString GetAudioCaptureDeviceNameWithIndex(int id);
    static QString GetAudioPlaybackDeviceNameWithIndex(int id);
    static int GetConfigCameraID();
    static int GetConfigMicID();
    static int GetConfigSpeakerID();
    // The device index a list ID captures from: the default entry becomes the default device (or -1).
    static int GetVideoCaptureSourceID(int id);
    static int GetAudioCaptureSourceID(int id);

    bool IsCameraEnabled() const { return isCameraEnabled; }
    void SetCameraEnabled(bool on);
    int GetCameraResolution() const { return cameraQuality; }
    void SetCameraResolution(int height, bool restart);
    int GetBackgroundBlur() const { return backgroundBlur; }
    void SetBackgroundBlur(int level, bool restart);
    bool IsMicEnabled() const { return isMicEnabled; }
    bool HasMic() const { return GetAudioCaptureSourceID(selectedMicId) >= 0; }
    void SetMicEnabled(bool on);
    float GetMicVolume() const { return micVolume; }
    void SetMicVolume(float volume);
    int GetNoiseSuppression() const { return noiseSuppression; }
    // Choosing the active level again switches suppression off (-1).
    void SetNoiseSuppression(int level);
    bool IsSpeakerEnabled() const { return isSpeakerEnabled; }
    void SetSpeakerEnabled(bool on);
    bool IsDownmixMultichannelEnabled() const { return downmixMultichannelEnabled; }
    void SetDownmixMultichannelEnabled(bool on);
    QString GetPushToTalkKey() const { return pushToTalkKey; }
    void SetPushToTalkKey(const QString& key);

    // "None" for no key, else the key's portable name.
    Q_INVOKABLE QString getKeyName(int key) const;
    // Plays the test sound on the chosen speaker: its length in ms, 0 when nothing plays.
    Q_INVOKABLE int playAudioTest() const;

    // The camera and microphone the room's participant stream starts with, from the stored settings.
    // A camera is never turned on without the user's stored choice.
    static Halvoren::DeviceStreamSettings LoadStreamSettingsFromConfig();
    void StoreSettings() const;
    const Halvoren::DeviceStreamSettings& GetPreviewSettings() const { return previewSettings; }

    // The preview item of the settings document: fed while the camera is on.
    void SetVideoFrameController(VideoFrameController* preview);
    // Any thread: a frame of the preview capture; shown on the GUI thread if the preview item is there.
    void SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    // The stream ID the core knows the preview capture by.
    static const std::string& GetCaptureStreamID();
    // Ends the preview and, in Conference mode only, starts it again with the chosen camera.
    void UpdateCaptureState(RoomMode mode);
    bool IsPreviewRunning() const;
    // How often a running preview was restarted for a new device or setting.
    int GetPreviewRestarts() const { return previewRestarts; }

    // Entering the room, or SAVE: applies the settings to the room, stores them, then ends the
    // settings. Nothing without a room.
    Q_INVOKABLE void activateSettingsAndTerminate();
    // CANCEL, or leaving the lobby another way: ends the settings without storing. Acts once.
    Q_INVOKABLE void terminate();
    bool IsTerminated() const;

    DeviceChangeWatcher* GetDeviceWatcher() const { return deviceWatcher; }

Q_SIGNALS:
    void CamerasChanged();
    void MicsChanged();
    void SpeakersChanged();
    void SelectedCameraIDChanged();
    void SelectedMicIDChanged();
    void SelectedSpeakerIDChanged();
    void SelectedCameraNameChanged();
    void SelectedMicNameChanged();
    void SelectedSpeakerNameChanged();
    void RoomModeChanged();
    void IsModalLayoutChanged();
    void IsCameraEnabledChanged();
    void CameraResolutionChanged();
    void BackgroundBlurChanged();
    void IsMicEnabledChanged();
    void HasMicChanged();
    void MicVolumeChanged();
    void NoiseSuppressionChanged();
    void IsSpeakerEnabledChanged();
    void DownmixMultichannelEnabledChanged();
    void PushToTalkKeyChanged();

private:
    void WriteSelectedCameraID(int id) { SetSelectedCameraID(id, false, true); }
    void WriteSelectedMicID(int id) { SetSelectedMicID(id, false, true); }
    void WriteSelectedSpeakerID(int id) { SetSelectedSpeakerID(id, false); }
    void WriteCameraResolution(int height) { SetCameraResolution(height, true); }
    void WriteBackgroundBlur(int level) { SetBackgroundBlur(level, true); }
    int GetRoomModeValue() const { return static_cast<int>(GetRoomMode()); }
    void InitSettings(const std::optional<Halvoren::AudioPlaybackSettings>& playback);
    void WatchDevices();
    void OnVideoInputsChanged();
    void OnAudioInputsChanged();
    void OnAudioOutputsChanged();
    void ApplyQualityToPreview();
    void RestartPreview();
    // The preview is a capture of the room's outgoing stream manager under its own stream ID, never
    // published; its frames reach SetCurrentVideoFrame through the preview route beside the device settings.
    void StartCapture();
    void TearDownCapture();
    void SubscribeToAudioMeter();
    static void SetVideoCaptureEnabled(bool on);
    static void SetAudioCaptureEnabled(bool on);
    void ShowPreviewFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame);
    // Frees the old items once QML has read the new list: it may still hold the old one until then.
    static void ReplaceList(QList<DeviceInfo*>& list, QList<DeviceInfo*> replacement);

    // The room's dialogs that made the settings.
    std::weak_ptr<RoomModalHost> host;
    // The room's parts through the host; empty without a room.
    std::shared_ptr<RoomInformation> Information() const;
    std::shared_ptr<RoomStreamList> Streams() const;
    bool isModalLayout = true;
    mutable std::mutex terminateMutex;
    bool terminated = false;
    DeviceChangeWatcher* deviceWatcher = nullptr; // a child
    QList<DeviceInfo*> cameras;
    QList<DeviceInfo*> mics;
    QList<DeviceInfo*> speakers;
    bool cameraSelected = false;
    int selectedCameraId = kNoDevice;
    QString selectedCameraName;
    bool isCameraEnabled = false;
    int cameraQuality = 720;
    int backgroundBlur = 0;
    bool micSelected = false;
    int selectedMicId = kNoDevice;
    QString selectedMicName;
    bool isMicEnabled = false;
    int noiseSuppression = -1;
    bool speakerSelected = false;
    int selectedSpeakerId = kNoDevice;
    QString selectedSpeakerName;
    bool isSpeakerEnabled = false;
    bool downmixMultichannelEnabled = false;
    QString pushToTalkKey;
    Halvoren::DeviceStreamSettings previewSettings;
    QPointer<VideoFrameController> preview;
    RoomMode previewMode = RoomMode::Conference;
    bool previewWanted = false; // UpdateCaptureState asked for a preview (Conference mode)
    int previewRestarts = 0;
    float micVolume = 0;
    mutable std::recursive_mutex captureMutex;
    std::string meterSubscription;
};
