/*
 * Turns stored device names into list IDs, list IDs into the capture sources held in
 * previewSettings, and the selection back into names for storage. Construction fills the lists,
 * then picks the selection, then begins watching for device changes, which rebuild a list and find
 * the selected device again by its name. Setters change a field, signal QML and, for capture
 * settings, can restart the preview, but a restart does nothing until UpdateCaptureState has set
 * previewWanted. activateSettingsAndTerminate carries the result to the room and the
 * configuration, and terminate ends the preview for good: a later UpdateCaptureState starts
 * nothing.
 */
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"

#include <vector>

#include <QCoreApplication>
#include <QKeySequence>

#include "audio/AudioResource.h"
#include "capture/StreamIdentifier.h"
#include "capture/StreamUtils.h"
#include "audio/AudioUtils.h"
#include "config/Configuration.h"
#include "config/ConfigurationKeys.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomOwnMedia.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/Renderer/VideoFrameController.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/MainDeviceSettings/DeviceChangeWatcher.h"
#include "room/VideoRoom.h"
#include "room/OutgoingStreamManager.h"
#include "room/stream/StreamSourceUtils.h"
#include "video/VideoFrameBuffer.h"

namespace Config = Halvoren::Configuration;
using Halvoren::DeviceCaptureSource;
using Halvoren::Logger;
using Halvoren::Stream::AudioPlaybackDeviceManager;
using SavedDeviceSettings::DeviceKind;
using SavedDeviceSettings::IsDefaultName;
using SavedDeviceSettings::IsNoneName;
using SavedDeviceSettings::kCameras;
using SavedDeviceSettings::kMicrophones;

namespace {

constexpr const char* kCategory = "MainDeviceSettings";
const QString kDeviceNameNone = QString::fromLatin1(SavedDeviceSettings::kNoDeviceName);
constexpr const char* kTestSoundUrl = "qrc:/halvoren/gui/resources/media/test-playback.wav";

// Resolves the two special IDs before asking for a device, since neither is an index. An index
// that no longer has a device reads "None", and a missing default device reads "Default: None", so
// the result is never empty for want of a device.
QString NameWithIndex(const DeviceKind& kind, int id)
{
    if (id == MainDeviceSettingsController::kDefaultDevice) {
        const auto device = kind.defaultDevice();
        return QStringLiteral("Default: ") + (device ? QString::fromStdString(device->name) : kDeviceNameNone);
    }
    if (id == MainDeviceSettingsController::kNoDevice)
        return kDeviceNameNone;
    const auto device = kind.withIndex(id);
    return device ? QString::fromStdString(device->name) : kDeviceNameNone;
}

// "None", the default entry, then every device in the core's order.
QList<DeviceInfo*> ListOf(const DeviceKind& kind)
{
    // The items have no parent: the list that receives them owns them, and they are freed by
    // ReplaceList or by the controller's destructor.
    QList<DeviceInfo*> list{new DeviceInfo(MainDeviceSettingsController::kNoDevice, kDeviceNameNone)};
    const QString defaultName = NameWithIndex(kind, MainDeviceSettingsController::kDefaultDevice);
    LOG(Logger::Info, kCategory, "Default %s input: %s", kind.label, qPrintable(defaultName));
    list.append(new DeviceInfo(MainDeviceSettingsController::kDefaultDevice, defaultName));
    for (const DeviceCaptureSource& device : kind.list()) {
        LOG(Logger::Info, kCategory, "%s input: %d | %s | %s", kind.title, device.index, device.name.c_str(),
            device.uniqueID.c_str());
        list.append(new DeviceInfo(device.index, QString::fromStdString(device.name)));
    }
    return list;
}

// Drops the device name from a default entry: "Default: Desk Mic" is stored as "default", so the
// next start follows whatever device is the default then. Other names, "None" included, are stored
// unchanged.
std::string StoredName(const QString& name)
{
    return IsDefaultName(name) ? std::string("default") : name.toStdString();
}

// 480 lines: preset 0, 1080: preset 2, anything else the 720 preset.
Halvoren::CameraQualityPreset PresetOf(int height)
{
    return Halvoren::StreamUtils::GetCameraQualityPreset(static_cast<Halvoren::StreamVideoResolution>(height));
}

// Fetched anew at each use rather than kept, so the controller holds no lasting reference to the
// manager.
std::shared_ptr<Halvoren::OutgoingStreamManager> Outgoing()
{
    return Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager();
}

// Shared body of the simple setters. An equal value sends no signal, which also stops a two-way
// QML binding from going round in circles.
template <class Value, class Signal>
void Change(MainDeviceSettingsController* self, Value& member, const Value& value, Signal signal)
{
    if (member == value)
        return;
    // Assigned before the signal, because slots and bindings read the property back while it is
    // being emitted.
    member = value;
    Q_EMIT(self->*signal)();
}

} // namespace

MainDeviceSettingsController::MainDeviceSettingsController(std::weak_ptr<RoomModalHost> owner, bool modalLayout,
                                                           std::optional<Halvoren::AudioPlaybackSettings> playback)
    : host(std::move(owner))
{
    // The locked pointer keeps the host alive until the constructor returns; the member stays
    // weak, so the controller does not prolong the host's life.
    const auto locked = host.lock();
    if (!locked || !locked->HasRoom())
        return;
    // Set before the connection below, so the host is not notified of the initial layout, only of
    // later changes such as the reset in terminate. isModalLayout starts as true, so a lobby
    // controller does emit the signal here.
    SetModalLayout(modalLayout);
    connect(this, &MainDeviceSettingsController::IsModalLayoutChanged, locked.get(),
            &RoomModalHost::MainDeviceSettingsOpenedChanged);
    // hasMic has no field of its own: it is computed from the selected ID and the devices present,
    // so either change must announce it.
    for (auto change : {&MainDeviceSettingsController::MicsChanged, &MainDeviceSettingsController::SelectedMicIDChanged})
        connect(this, change, this, &MainDeviceSettingsController::HasMicChanged);
    // The lists come before InitSettings: UpdateSpeakers also sets a speaker selection, here
    // "None" from the initial ID, which InitSettings then replaces with the configured one.
    UpdateCameras();
    UpdateMics();
    UpdateSpeakers();
    InitSettings(playback);
    // Watching starts last, so a device change finds the lists and the selection already in place.
    WatchDevices();
}

// terminate does nothing if the settings have ended already; otherwise the preview is ended here,
// while the members it uses still exist. The list items are then deleted at once, not through
// deleteLater.
MainDeviceSettingsController::~MainDeviceSettingsController()
{
    terminate();
    qDeleteAll(cameras);
    qDeleteAll(mics);
    qDeleteAll(speakers);
}

void MainDeviceSettingsController::ReplaceList(QList<DeviceInfo*>& list, QList<DeviceInfo*> replacement)
{
    // The exchange puts the new list in place before the first old item is scheduled. deleteLater
    // acts once control is back in the event loop, so the callers' change signal still goes out
    // while the old items exist.
    for (DeviceInfo* item : std::exchange(list, std::move(replacement)))
        item->deleteLater();
}

void MainDeviceSettingsController::UpdateCameras()
{
    LOG(Logger::Debug, kCategory, "Updating video input list");
    ReplaceList(cameras, ListOf(kCameras));
    Q_EMIT CamerasChanged();
}

void MainDeviceSettingsController::UpdateMics()
{
    LOG(Logger::Debug, kCategory, "Updating audio input list");
    ReplaceList(mics, ListOf(kMicrophones));
    Q_EMIT MicsChanged();
}

void MainDeviceSettingsController::UpdateSpeakers()
{
    LOG(Logger::Debug, kCategory, "Updating audio output list");
    // Unlike ListOf, no separate default entry is added when there are outputs: ID 0 stands for
    // the default output and comes from the manager's own list.
    QList<DeviceInfo*> list{new DeviceInfo(kNoDevice, kDeviceNameNone)};
    for (const Halvoren::AudioPlaybackDeviceInfo& device : AudioPlaybackDeviceManager::Instance()->GetDevices()) {
        LOG(Logger::Info, kCategory, "Audio output: %d | %s | %s", device.index, device.name.c_str(), device.id.c_str());
        list.append(new DeviceInfo(device.index, QString::fromStdString(device.name)));
    }
    // Without any output the default entry still stands, as the cameras' and microphones' do: the
    // row then shows it ("Default: None") rather than nothing.
    if (list.size() == 1)
        list.append(new DeviceInfo(kDefaultSpeaker, GetAudioPlaybackDeviceNameWithIndex(kDefaultSpeaker)));
    ReplaceList(speakers, std::move(list));
    Q_EMIT SpeakersChanged();
    // The index of the chosen speaker may have moved with the new list. If "Headset" went from 3
    // to 2, the name lookup gives 2 and the selection follows; an unchanged ID is left alone.
    SetSelectedSpeakerID(GetUpdatedSpeakerID(), false);
}

// The watcher is a child of the controller and is deleted with it. terminate cuts these three
// connections earlier, so ended settings no longer react to devices.
void MainDeviceSettingsController::WatchDevices()
{
    deviceWatcher = new DeviceChangeWatcher(this);
    connect(deviceWatcher, &DeviceChangeWatcher::VideoInputsChanged, this,
            &MainDeviceSettingsController::OnVideoInputsChanged);
    connect(deviceWatcher, &DeviceChangeWatcher::AudioInputsChanged, this,
            &MainDeviceSettingsController::OnAudioInputsChanged);
    connect(deviceWatcher, &DeviceChangeWatcher::AudioOutputsChanged, this,
            &MainDeviceSettingsController::OnAudioOutputsChanged);
}

// Forced: an unchanged ID is applied again, so a new default device is taken and the preview restarted.
void MainDeviceSettingsController::OnVideoInputsChanged()
{
    LOG(Logger::Info, kCategory, "Video inputs changed");
    UpdateCameras();
    // Looked up while selectedCameraName still holds the old choice, since SetSelectedCameraID
    // overwrites it. A camera that went away gives -1 and the name "None", and the selection then
    // stays "None" even when that camera returns.
    const int id = GetUpdatedCameraID();
    LOG(Logger::Info, kCategory, "Updating video input: %d (was %d)", id, selectedCameraId);
    SetSelectedCameraID(id, true, true);
}

void MainDeviceSettingsController::OnAudioInputsChanged()
{
    LOG(Logger::Info, kCategory, "Audio inputs changed");
    UpdateMics();
    const int id = GetUpdatedMicID();
    LOG(Logger::Info, kCategory, "Updating audio input: %d (was %d)", id, selectedMicId);
    SetSelectedMicID(id, true, true);
}

// UpdateSpeakers has already moved the selection to the new index. The forced call repeats it so
// the signal and the name are refreshed even when the ID is the same, as when ID 0 now stands for
// another default device.
void MainDeviceSettingsController::OnAudioOutputsChanged()
{
    LOG(Logger::Info, kCategory, "Audio outputs changed");
    UpdateSpeakers();
    const int id = GetUpdatedSpeakerID();
    LOG(Logger::Info, kCategory, "Updating audio output: %d (was %d)", id, selectedSpeakerId);
    SetSelectedSpeakerID(id, true);
}

// Loads the preview settings first, because the selection setters write their source IDs into
// them. No preview is wanted yet, so nothing is captured here.
void MainDeviceSettingsController::InitSettings(const std::optional<Halvoren::AudioPlaybackSettings>& playback)
{
    previewSettings = LoadStreamSettingsFromConfig();
    Q_EMIT CameraResolutionChanged();
    Q_EMIT BackgroundBlurChanged();
    SetSelectedCameraID(GetConfigCameraID(), false, false);
    SetSelectedMicID(GetConfigMicID(), false, false);
    // The level is kept twice, in backgroundBlur for QML and storage and in previewSettings for
    // the capture, and both must change together.
    const int blur = Config::GetPropertyInt(Config::CameraBackgroundBlurConfigKey, 0);
    if (blur != backgroundBlur) {
        backgroundBlur = previewSettings.video.backgroundBlur = blur;
        Q_EMIT BackgroundBlurChanged();
    }
    noiseSuppression = Config::GetPropertyInt(Config::NoiseSuppressionConfigKey, -1);
    Q_EMIT NoiseSuppressionChanged();

    // A speaker choice carried over from a previous room replaces both the stored device and the
    // stored surround flag, never just one of them.
    const int speaker = playback ? playback->speakerDeviceIndex : GetConfigSpeakerID();
    const bool surround =
        playback ? playback->surroundEnabled : Config::GetPropertyBool(Config::IsSpeakerSurroundSoundEnabledConfigKey, false);
    SetSelectedSpeakerID(speaker, false);
    // The configuration and the playback manager speak of surround, the property of downmixing:
    // one is the negation of the other, here and when saving.
    SetDownmixMultichannelEnabled(!surround);
    AudioPlaybackDeviceManager::Instance()->SelectDevice({selectedSpeakerId, surround}, false);

    bool camera = true;
    bool microphone = true;
    bool speakerOn = true;
    const auto streams = Streams();
    if (isModalLayout) {
        if (streams) {
            const auto own = streams->GetLocalParticipantStream();
            // With "None" selected the room captures nothing, which says nothing about the switch,
            // so it is shown as on. Saving still sends "off" to the room, because
            // activateSettingsAndTerminate also checks the selected ID, while the stored switch
            // stays on.
            camera = (own && own->IsVideoCaptureEnabled(false)) || selectedCameraId == kNoDevice;
            microphone = (own && own->IsAudioCaptureEnabled(false)) || selectedMicId == kNoDevice;
            speakerOn = own && own->IsAudioPlaybackEnabled(false);
        }
    } else {
        camera = Config::GetPropertyBool(Config::CameraEnabledConfigKey, true);
        microphone = Config::GetPropertyBool(Config::MicEnabledConfigKey, true);
        speakerOn = Config::GetPropertyBool(Config::SpeakerEnabledConfigKey, true);
    }
    // A modal whose stream list is not available leaves the three switches at their initial off
    // state instead of guessing.
    if (!isModalLayout || streams) {
        SetCameraEnabled(camera);
        SetMicEnabled(microphone);
        SetSpeakerEnabled(speakerOn);
    }
    const QString key = QString::fromStdString(Config::GetPropertyString(Config::PushToTalkConfigKey, {}));
    if (!key.isEmpty())
        SetPushToTalkKey(key);
}

void MainDeviceSettingsController::SetModalLayout(bool modal)
{
    Change(this, isModalLayout, modal, &MainDeviceSettingsController::IsModalLayoutChanged);
}

std::shared_ptr<RoomInformation> MainDeviceSettingsController::Information() const
{
    const auto locked = host.lock();
    return locked ? locked->GetInformation() : nullptr;
}

std::shared_ptr<RoomStreamList> MainDeviceSettingsController::Streams() const
{
    const auto locked = host.lock();
    return locked ? locked->GetStreamList() : nullptr;
}

// Conference is the fallback when the host or its room information is gone.
RoomMode MainDeviceSettingsController::GetRoomMode() const
{
    const auto information = Information();
    return information ? information->GetRoomMode() : RoomMode::Conference;
}

void MainDeviceSettingsController::SetSelectedCameraID(int id, bool force, bool restart)
{
    // cameraSelected lets the first call through even when the ID equals the initial -1; without
    // it a stored "None" would never get its name or its signal.
    if (cameraSelected && !force && id == selectedCameraId)
        return;
    cameraSelected = true;
    selectedCameraId = id;
    // The source must be in previewSettings before the restart, which starts the capture from
    // them. For the default entry, -2, this is the index of the current default camera, or -1
    // without one.
    previewSettings.video.sourceID = GetVideoCaptureSourceID(id);
    if (restart)
        RestartPreview();
    Q_EMIT SelectedCameraIDChanged();
    SetSelectedCameraName(GetVideoCaptureDeviceNameWithIndex(id));
}

void MainDeviceSettingsController::SetSelectedMicID(int id, bool force, bool restart)
{
    if (micSelected && !force && id == selectedMicId)
        return;
    micSelected = true;
    selectedMicId = id;
    // Follows the same order as the camera: source first, then restart, then the signals. The
    // restart covers the whole preview, as camera and microphone share one capture.
    previewSettings.audio.sourceID = GetAudioCaptureSourceID(id);
    if (restart)
        RestartPreview();
    Q_EMIT SelectedMicIDChanged();
    SetSelectedMicName(GetAudioCaptureDeviceNameWithIndex(id));
}

// Changes the selection alone. The playback manager is told of the device in InitSettings and when
// the settings are activated, so trying speakers in the list does not move the room's sound.
void MainDeviceSettingsController::SetSelectedSpeakerID(int id, bool force)
{
    if (speakerSelected && !force && id == selectedSpeakerId)
        return;
    speakerSelected = true;
    selectedSpeakerId = id;
    Q_EMIT SelectedSpeakerIDChanged();
    // An index without a device gives an empty name, which is shown as "None".
    const QString name = GetAudioPlaybackDeviceNameWithIndex(id);
    SetSelectedSpeakerName(name.isEmpty() ? kDeviceNameNone : name);
}

void MainDeviceSettingsController::SetSelectedCameraName(const QString& name)
{
    Change(this, selectedCameraName, name, &MainDeviceSettingsController::SelectedCameraNameChanged);
}

void MainDeviceSettingsController::SetSelectedMicName(const QString& name)
{
    Change(this, selectedMicName, name, &MainDeviceSettingsController::SelectedMicNameChanged);
}

void MainDeviceSettingsController::SetSelectedSpeakerName(const QString& name)
{
    Change(this, selectedSpeakerName, name, &MainDeviceSettingsController::SelectedSpeakerNameChanged);
}

int MainDeviceSettingsController::GetUpdatedCameraID() const
{
    // The default entry and "None" keep their IDs across list changes. Other IDs are positions: a
    // camera moving from index 1 to 0 is found again by its name.
    if (selectedCameraId == kDefaultDevice || selectedCameraId == kNoDevice)
        return selectedCameraId;
    return GetVideoCaptureDeviceIndexWithName(selectedCameraName);
}

int MainDeviceSettingsController::GetUpdatedMicID() const
{
    if (selectedMicId == kDefaultDevice || selectedMicId == kNoDevice)
        return selectedMicId;
    return GetAudioCaptureDeviceIndexWithName(selectedMicName);
}

int MainDeviceSettingsController::GetUpdatedSpeakerID() const
{
    if (selectedSpeakerId == kDefaultSpeaker || selectedSpeakerId == kNoDevice)
        return selectedSpeakerId;
    return GetAudioPlaybackDeviceIndexWithName(selectedSpeakerName);
}

int MainDeviceSettingsController::GetVideoCaptureDeviceIndexWithName(const QString& name)
{
    return SavedDeviceSettings::IndexWithName(kCameras, name);
}

int MainDeviceSettingsController::GetAudioCaptureDeviceIndexWithName(const QString& name)
{
    return SavedDeviceSettings::IndexWithName(kMicrophones, name);
}

int MainDeviceSettingsController::GetAudioPlaybackDeviceIndexWithName(const QString& name)
{
    // An empty name, as when nothing was stored, means the default speaker and must be tested
    // before the lookup, which would otherwise turn it into "None".
    if (name.isEmpty() || IsDefaultName(name))
        return kDefaultSpeaker;
    if (IsNoneName(name))
        return kNoDevice;
    const auto device = AudioPlaybackDeviceManager::Instance()->GetDeviceWithName(name.toStdString());
    return device ? device->index : kNoDevice;
}

QString MainDeviceSettingsController::GetVideoCaptureDeviceNameWithIndex(int id)
{
    return NameWithIndex(kCameras, id);
}

QString MainDeviceSettingsController::GetAudioCaptureDeviceNameWithIndex(int id)
{
    return NameWithIndex(kMicrophones, id);
}

QString MainDeviceSettingsController::GetAudioPlaybackDeviceNameWithIndex(int id)
{
    const auto manager = AudioPlaybackDeviceManager::Instance();
    if (id == kDefaultSpeaker) {
        const auto device = manager->GetDefaultDevice();
        return QStringLiteral("Default: ") + (device ? QString::fromStdString(device->name) : kDeviceNameNone);
    }
    if (id == kNoDevice)
        return kDeviceNameNone;
    const auto device = manager->GetDeviceWithIndex(id);
    // Empty rather than "None" for an unknown index, unlike the camera and microphone names;
    // SetSelectedSpeakerID replaces it.
    return device ? QString::fromStdString(device->name) : QString();
}

int MainDeviceSettingsController::GetConfigCameraID()
{
    return SavedDeviceSettings::StoredCameraID();
}

int MainDeviceSettingsController::GetConfigMicID()
{
    return SavedDeviceSettings::StoredMicID();
}

int MainDeviceSettingsController::GetConfigSpeakerID()
{
    return GetAudioPlaybackDeviceIndexWithName(
        QString::fromStdString(Config::GetPropertyString(Config::SpeakerNameConfigKey, {})));
}

int MainDeviceSettingsController::GetVideoCaptureSourceID(int id)
{
    return SavedDeviceSettings::SourceID(kCameras, id);
}

int MainDeviceSettingsController::GetAudioCaptureSourceID(int id)
{
    return SavedDeviceSettings::SourceID(kMicrophones, id);
}

// Switches the running capture without restarting it. Clearing the frame removes the last picture,
// and frames still queued are dropped by ShowPreviewFrame once isCameraEnabled is false.
void MainDeviceSettingsController::SetCameraEnabled(bool on)
{
    if (preview) {
        preview->SetVideoFrameEnabled(on);
        if (!on)
            preview->SetCurrentFrame(nullptr);
    }
    SetVideoCaptureEnabled(on);
    Change(this, isCameraEnabled, on, &MainDeviceSettingsController::IsCameraEnabledChanged);
}

void MainDeviceSettingsController::SetCameraResolution(int height, bool restart)
{
    if (height == cameraQuality)
        return;
    cameraQuality = height;
    // In the modal the preview keeps its quality until SAVE restarts the room's stream.
    if (!isModalLayout) {
        // In the lobby the preview shows the choice at once. In the modal, going from 720 to 1080
        // changes cameraQuality alone, and activateSettingsAndTerminate applies it to
        // previewSettings.
        ApplyQualityToPreview();
        if (restart)
            RestartPreview();
    }
    Q_EMIT CameraResolutionChanged();
}

// Takes effect in the preview in both layouts, unlike the resolution, which waits for SAVE in the
// modal.
void MainDeviceSettingsController::SetBackgroundBlur(int level, bool restart)
{
    if (level == backgroundBlur)
        return;
    backgroundBlur = previewSettings.video.backgroundBlur = level;
    if (restart)
        RestartPreview();
    Q_EMIT BackgroundBlurChanged();
}

void MainDeviceSettingsController::SetMicEnabled(bool on)
{
    SetAudioCaptureEnabled(on);
    Change(this, isMicEnabled, on, &MainDeviceSettingsController::IsMicEnabledChanged);
}

void MainDeviceSettingsController::SetMicVolume(float volume)
{
    Change(this, micVolume, volume, &MainDeviceSettingsController::MicVolumeChanged);
}

void MainDeviceSettingsController::SetNoiseSuppression(int level)
{
    // With level 2 active, choosing 2 gives -1 and choosing 1 gives 1; passing -1 while
    // suppression is off keeps it off. The signal is sent every time, even when the value stays
    // the same.
    noiseSuppression = level == noiseSuppression ? -1 : level;
    Q_EMIT NoiseSuppressionChanged();
}

// Recorded only: the room's playback follows when the settings are activated.
void MainDeviceSettingsController::SetSpeakerEnabled(bool on)
{
    Change(this, isSpeakerEnabled, on, &MainDeviceSettingsController::IsSpeakerEnabledChanged);
}

void MainDeviceSettingsController::SetDownmixMultichannelEnabled(bool on)
{
    Change(this, downmixMultichannelEnabled, on, &MainDeviceSettingsController::DownmixMultichannelEnabledChanged);
}

void MainDeviceSettingsController::SetPushToTalkKey(const QString& key)
{
    Change(this, pushToTalkKey, key, &MainDeviceSettingsController::PushToTalkKeyChanged);
}

QString MainDeviceSettingsController::getKeyName(int key) const
{
    // Key code 0 makes an empty sequence, hence "None". The portable form does not depend on the
    // user's language, for example "Ctrl+M".
    const QKeySequence sequence(key);
    return sequence.isEmpty() ? kDeviceNameNone : sequence.toString(QKeySequence::PortableText);
}

int MainDeviceSettingsController::playAudioTest() const
{
    // Made once, on first use: the sound is loaded while the first press waits.
    static Halvoren::AudioResource* sound = new Halvoren::AudioResource(kTestSoundUrl);
    // Uses the speaker selected in the list, even if it has not been saved. A result without a
    // device ID means there is nothing to play on.
    const Halvoren::AudioPlaybackDeviceInfo device = AudioPlaybackDeviceManager::Instance()->GetActualDevice(selectedSpeakerId);
    if (device.id.empty())
        return 0;
    return sound->Play(device.id);
}

Halvoren::DeviceStreamSettings MainDeviceSettingsController::LoadStreamSettingsFromConfig()
{
    return SavedDeviceSettings::LoadStreamSettings();
}

void MainDeviceSettingsController::ApplyQualityToPreview()
{
    SavedDeviceSettings::ApplyQuality(previewSettings, PresetOf(cameraQuality));
}

void MainDeviceSettingsController::StoreSettings() const
{
    Config::SetPropertyString(Config::CameraNameConfigKey, StoredName(selectedCameraName));
    Config::SetPropertyBool(Config::CameraEnabledConfigKey, isCameraEnabled);
    // The preset is derived from previewSettings, not from cameraQuality, so in the modal
    // ApplyQualityToPreview has to run before this or the new choice would not be stored.
    Config::SetPropertyInt(Config::CameraQualityPresetConfigKey,
                           Halvoren::StreamUtils::GetCameraQualityPreset(previewSettings.video.resolution));
    Config::SetPropertyInt(Config::CameraBackgroundBlurConfigKey, backgroundBlur);
    Config::SetPropertyString(Config::MicNameConfigKey, StoredName(selectedMicName));
    Config::SetPropertyBool(Config::MicEnabledConfigKey, isMicEnabled);
    Config::SetPropertyInt(Config::NoiseSuppressionConfigKey, noiseSuppression);
    Config::SetPropertyString(Config::SpeakerNameConfigKey, StoredName(selectedSpeakerName));
    Config::SetPropertyBool(Config::SpeakerEnabledConfigKey, isSpeakerEnabled);
    Config::SetPropertyBool(Config::IsSpeakerSurroundSoundEnabledConfigKey, !downmixMultichannelEnabled);
    Config::SetPropertyString(Config::PushToTalkConfigKey, pushToTalkKey.toStdString());
}

void MainDeviceSettingsController::activateSettingsAndTerminate()
{
    // The locked host stays alive through the whole sequence. If the room information, the stream
    // list or the own media is absent, nothing is applied or stored and the settings are not ended
    // either.
    const auto locked = host.lock();
    const auto information = locked ? locked->GetInformation() : nullptr;
    const auto streams = locked ? locked->GetStreamList() : nullptr;
    const auto media = locked ? locked->GetOwnMedia() : nullptr;
    if (!information || !streams || !media)
        return;
    // Read before terminate, which resets the flag. In the lobby no capture is started here; the
    // choice is passed on through the switches below and the stored settings.
    if (isModalLayout) {
        ApplyQualityToPreview();
        // The participant's stream starts again with the new devices and quality.
        Halvoren::DeviceStreamSettings roomSettings = previewSettings;
        if (selectedCameraId == kNoDevice)
            roomSettings.video.sourceID = kNoDevice;
        // An empty ID means the participant has no stream to restart; the remaining settings are
        // still applied and stored.
        if (const std::string own = information->GetLocalParticipantStreamID(); !own.empty())
            Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager()->StartCapture(own, roomSettings, false);
    }
    AudioPlaybackDeviceManager::Instance()->SelectDevice({selectedSpeakerId, !downmixMultichannelEnabled}, false);
    if (const auto own = streams->GetLocalParticipantStream()) {
        own->SetAudioPlaybackEnabled(isSpeakerEnabled);
        // Set after StartCapture, so the switches have the last word on the restarted stream.
        // Choosing "None" forces the capture off whatever the switch says.
        own->SetVideoCaptureEnabled(isCameraEnabled && selectedCameraId != kNoDevice);
        own->SetAudioCaptureEnabled(isMicEnabled && selectedMicId != kNoDevice);
    }
    media->SetNoiseSuppression(static_cast<Halvoren::NoiseSuppressionLevel>(noiseSuppression));
    media->SetPushToTalkKey(pushToTalkKey.toStdString());
    StoreSettings();
    terminate();
}

void MainDeviceSettingsController::terminate()
{
    {
        // The lock covers the flag alone and is released before TearDownCapture takes
        // captureMutex. UpdateCaptureState takes captureMutex first and then terminateMutex
        // through IsTerminated, so holding both here in the opposite order could deadlock.
        std::lock_guard lock(terminateMutex);
        if (terminated)
            return;
        terminated = true;
    }
    // Cleared before the teardown, so RestartPreview and frames already queued find that no
    // preview is wanted.
    previewWanted = false;
    TearDownCapture();
    if (deviceWatcher)
        disconnect(deviceWatcher, nullptr, this, nullptr);
    // In the modal this emits IsModalLayoutChanged, which tells the host that the dialog has
    // ended; in the lobby the flag is false already and nothing is sent.
    SetModalLayout(false);
}

bool MainDeviceSettingsController::IsTerminated() const
{
    std::lock_guard lock(terminateMutex);
    return terminated;
}

// Built once and the same for every controller, so two controllers previewing together would share
// one capture. The reference stays valid for the life of the program.
const std::string& MainDeviceSettingsController::GetCaptureStreamID()
{
    static const std::string id =
        Halvoren::StreamIdentifier(Halvoren::StreamType::Device, "Settings", {}).ToString(true);
    return id;
}

void MainDeviceSettingsController::SetVideoFrameController(VideoFrameController* item)
{
    preview = item;
    // The item can arrive after the switches were set, so it is given the current camera state
    // here.
    if (preview)
        preview->SetVideoFrameEnabled(isCameraEnabled);
}

void MainDeviceSettingsController::SetCurrentVideoFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // An empty frame is ignored here; clearing the picture is done directly on the preview item.
    // The lambda's copy of the pointer keeps the buffer alive until the GUI thread has run it.
    if (!frame)
        return;
    // The preview item lives on the GUI thread and may go at any time: it is looked at only there.
    QMetaObject::invokeMethod(
        this, [this, frame] { ShowPreviewFrame(frame); }, Qt::QueuedConnection);
}

void MainDeviceSettingsController::UpdateCaptureState(RoomMode mode)
{
    // Held for the whole update. The mutex is recursive because TearDownCapture, StartCapture and
    // RestartPreview lock it again.
    std::lock_guard lock(captureMutex);
    previewMode = mode;
    TearDownCapture();
    // The terminated check keeps a late room update from reviving a preview that has been ended.
    previewWanted = mode == RoomMode::Conference && !IsTerminated();
    if (!previewWanted)
        return;
    // Brings the stored resolution to the property: InitSettings loads it into previewSettings but
    // leaves cameraQuality at 720. With 1080 stored, cameraQuality becomes 1080 here and QML is
    // told.
    if (previewSettings.video.resolution != cameraQuality) {
        cameraQuality = previewSettings.video.resolution;
        if (!isModalLayout)
            ApplyQualityToPreview();
        Q_EMIT CameraResolutionChanged();
    }
    // Forced, to resolve the source again in case the default camera has changed; without a
    // restart, because StartCapture follows at once.
    SetSelectedCameraID(selectedCameraId, true, false);
    StartCapture();
    // Needs the stream that StartCapture has just set up. The switches come after it for the same
    // reason: they do nothing while the stream has no capture.
    SubscribeToAudioMeter();
    SetVideoCaptureEnabled(isCameraEnabled);
    SetAudioCaptureEnabled(isMicEnabled);
    if (const auto stream = Outgoing()->GetStream(GetCaptureStreamID()); stream && stream->capture)
        stream->capture->SetLocalMirroringEnabled(true);
}

bool MainDeviceSettingsController::IsPreviewRunning() const
{
    // Asks the manager for the actual capture; previewWanted only says that one was requested.
    const auto stream = Outgoing()->GetStream(GetCaptureStreamID());
    return stream && stream->capture;
}

void MainDeviceSettingsController::RestartPreview()
{
    std::lock_guard lock(captureMutex);
    if (!previewWanted)
        return;
    // Counted after the previewWanted check, so calls without a preview do not add to it. The
    // capture is not torn down first, and the meter subscription is left in place.
    ++previewRestarts;
    StartCapture();
    SetVideoCaptureEnabled(isCameraEnabled);
    SetAudioCaptureEnabled(isMicEnabled);
}

void MainDeviceSettingsController::StartCapture()
{
    std::lock_guard lock(captureMutex);
    // A running preview takes the new settings.
    Outgoing()->StartCapture(GetCaptureStreamID(), previewSettings, false);
}

void MainDeviceSettingsController::TearDownCapture()
{
    std::lock_guard lock(captureMutex);
    const auto outgoing = Outgoing();
    // The exchange empties the stored subscription, so a second teardown, as from the destructor
    // after an update, does not hand in the same one again.
    outgoing->UnsubscribeFromAudioMeter(GetCaptureStreamID(), std::exchange(meterSubscription, {}));
    outgoing->EndCapture(GetCaptureStreamID(), true);
    // Removes the last frame, which would otherwise remain visible after the capture has ended.
    if (preview)
        preview->SetCurrentFrame(nullptr);
}

void MainDeviceSettingsController::SubscribeToAudioMeter()
{
    // The levels come on the capture's audio thread; the meter is the GUI thread's.
    QPointer<MainDeviceSettingsController> self(this);
    // The average is computed on the audio thread, so just one float crosses over. The queued call
    // uses the application as its context, not the controller, which may already be gone; self is
    // tested on the GUI thread, where the controller is destroyed.
    meterSubscription = Outgoing()->SubscribeToAudioMeter(
        GetCaptureStreamID(), [self](const std::vector<double>& levels, double minimum, double maximum) {
            const float volume = Halvoren::AudioUtils::CalculateAverageVolume(levels, minimum, maximum);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, volume] {
                    if (self)
                        self->SetMicVolume(volume);
                },
                Qt::QueuedConnection);
        });
}

// Acts on the preview's stream, never on the participant's, and does nothing while there is no
// preview capture.
void MainDeviceSettingsController::SetVideoCaptureEnabled(bool on)
{
    if (const auto stream = Outgoing()->GetStream(GetCaptureStreamID()); stream && stream->capture)
        stream->capture->SetVideoCaptureEnabled(on);
}

void MainDeviceSettingsController::SetAudioCaptureEnabled(bool on)
{
    if (const auto stream = Outgoing()->GetStream(GetCaptureStreamID()); stream && stream->capture)
        stream->capture->SetAudioCaptureEnabled(on);
}

// Tests the resolved source rather than selectedCameraId: on a computer without a camera the
// default entry keeps ID -2, but its source is -1 and no frame is shown.
void MainDeviceSettingsController::ShowPreviewFrame(const std::shared_ptr<Halvoren::VideoFrameBuffer>& frame)
{
    // A frame queued before the preview ended, or while there is no camera to show, is dropped.
    if (preview && previewWanted && isCameraEnabled && previewSettings.video.sourceID != kNoDevice)
        preview->SetCurrentFrame(frame);
}
