/*
 * Answers QML's questions about the user's microphone, camera and speaker by reading the
 * participant stream on the spot, and passes switches back to it. No device state is cached here:
 * SetStream wires the stream's change signals to this object's own, and QML then reads the getters
 * again. The host, held weakly, supplies the room mode, the settings controller and the opening of
 * the modal. The camera differs from the other two devices, since switching it on may first have
 * to start capture with the stored camera.
 */
#include "modules/StreamModals/MainDeviceSettings/MainDeviceStateController.h"

#include "capture/StreamSettings.h"
#include "modules/Room/RoomInformation.h"
#include "modules/StreamModals/RoomModalHost.h"
#include "modules/Room/SavedDeviceSettings.h"
#include "modules/Room/StreamItem.h"
#include "modules/StreamModals/MainDeviceSettings/MainDeviceSettingsController.h"
#include "room/OutgoingStreamManager.h"
#include "room/VideoRoom.h"

namespace {

// The camera the stored choice names, present on this machine; none when "None" is chosen or it is gone.
int StoredCameraSource()
{
    // A negative result stands for no usable camera; both callers test for it.
    return SavedDeviceSettings::SourceID(SavedDeviceSettings::kCameras, SavedDeviceSettings::StoredCameraID());
}

} // namespace

MainDeviceStateController::MainDeviceStateController(QObject* parent) : QObject(parent) {}

MainDeviceStateController::~MainDeviceStateController() = default;

void MainDeviceStateController::SetHost(std::weak_ptr<RoomModalHost> host)
{
    host_ = std::move(host);
    // UniqueConnection keeps a second call with the same host from relaying the signal twice.
    if (const auto locked = host_.lock())
        connect(locked.get(), &RoomModalHost::MainDeviceSettingsOpenedChanged, this,
                &MainDeviceStateController::IsDeviceSettingsOpenedChanged, Qt::UniqueConnection);
}

void MainDeviceStateController::SetStream(std::shared_ptr<StreamItem> stream)
{
    if (stream == stream_)
        return;
    // The old stream may live on through other owners, and without this its signals would still be
    // relayed.
    if (stream_)
        disconnect(stream_.get(), nullptr, this, nullptr);
    stream_ = std::move(stream);
    if (StreamItem* item = stream_.get()) {
        using S = StreamItem;
        using C = MainDeviceStateController;
        // The "enabled" getters also read whether there is a source or device, so those signals
        // have to refresh both properties; the capture and playback switches touch only the
        // enabled one.
        connect(item, &S::HasAudioSourceChanged, this, &C::IsMicNoneChanged);
        connect(item, &S::HasAudioSourceChanged, this, &C::IsMicEnabledChanged);
        connect(item, &S::IsAudioCaptureEnabledChanged, this, &C::IsMicEnabledChanged);
        connect(item, &S::HasVideoSourceChanged, this, &C::IsCamNoneChanged);
        connect(item, &S::HasVideoSourceChanged, this, &C::IsCamEnabledChanged);
        connect(item, &S::IsVideoCaptureEnabledChanged, this, &C::IsCamEnabledChanged);
        connect(item, &S::HasAudioPlaybackDeviceChanged, this, &C::IsSpeakerNoneChanged);
        connect(item, &S::HasAudioPlaybackDeviceChanged, this, &C::IsSpeakerEnabledChanged);
        connect(item, &S::IsAudioPlaybackEnabledChanged, this, &C::IsSpeakerEnabledChanged);
    }
    Q_EMIT IsMicNoneChanged();
    Q_EMIT IsMicEnabledChanged();
    Q_EMIT IsCamNoneChanged();
    Q_EMIT IsCamEnabledChanged();
    Q_EMIT IsSpeakerNoneChanged();
    Q_EMIT IsSpeakerEnabledChanged();
}

bool MainDeviceStateController::IsViewOnlyMode() const
{
    const auto host = host_.lock();
    const auto information = host ? host->GetInformation() : nullptr;
    return information && information->GetRoomMode() == RoomMode::ViewOnly;
}

bool MainDeviceStateController::IsDeviceSettingsOpened() const
{
    const auto host = host_.lock();
    const auto settings = host ? host->GetMainDeviceSettingsController() : nullptr;
    // A settings controller that is not in modal layout counts as closed, so having a controller
    // is not enough.
    return settings && settings->IsModalLayout();
}

bool MainDeviceStateController::IsMicNone() const
{
    return !stream_ || !stream_->HasAudioSource();
}

bool MainDeviceStateController::IsMicEnabled() const
{
    return stream_ && stream_->HasAudioSource() && stream_->IsAudioCaptureEnabled(false);
}

void MainDeviceStateController::SetMicEnabled(bool on)
{
    if (stream_)
        stream_->SetAudioCaptureEnabled(on);
}

// A camera switched off before the room joins without its source (so that nothing turns it on unasked);
// it is not "none" while the stored choice names a camera that is there.
bool MainDeviceStateController::IsCamNone() const
{
    // With a stored camera present but no source on the stream, this is false and IsCamEnabled is
    // false too: the button reads off, not missing.
    return !stream_ || (!stream_->HasVideoSource() && StoredCameraSource() < 0);
}

bool MainDeviceStateController::IsCamEnabled() const
{
    return stream_ && stream_->HasVideoSource() && stream_->IsVideoCaptureEnabled(false);
}

void MainDeviceStateController::SetCamEnabled(bool on)
{
    if (!stream_)
        return;
    // The source is opened before the switch is written. If no camera can be opened the switch is
    // written all the same, but IsCamEnabled stays false while the stream has no source.
    if (on && !stream_->HasVideoSource())
        OpenStoredCamera();
    stream_->SetVideoCaptureEnabled(on);
}

void MainDeviceStateController::OpenStoredCamera()
{
    const auto host = host_.lock();
    const auto information = host ? host->GetInformation() : nullptr;
    const int camera = StoredCameraSource();
    if (!information || camera < 0)
        return;
    const std::string own = information->GetLocalParticipantStreamID();
    const auto outgoing = Halvoren::VideoRoom::Instance()->GetOutgoingStreamManager();
    // The cast gives null when there are no settings for this stream or they are of another kind;
    // nothing is started then.
    const auto* running =
        outgoing ? dynamic_cast<const Halvoren::DeviceStreamSettings*>(outgoing->GetStreamSettings(own)) : nullptr;
    if (!running)
        return;
    // Working on a copy of the running settings changes the camera alone and carries the rest
    // over.
    Halvoren::DeviceStreamSettings settings = *running;
    settings.video.sourceID = camera;
    outgoing->StartCapture(own, settings, false);
}

bool MainDeviceStateController::IsSpeakerNone() const
{
    return !stream_ || !stream_->HasAudioPlaybackDevice();
}

bool MainDeviceStateController::IsSpeakerEnabled() const
{
    return stream_ && stream_->HasAudioPlaybackDevice() && stream_->IsAudioPlaybackEnabled(false);
}

void MainDeviceStateController::SetSpeakerEnabled(bool on)
{
    if (stream_)
        stream_->SetAudioPlaybackEnabled(on);
}

void MainDeviceStateController::showDeviceSettingsModal()
{
    if (const auto host = host_.lock())
        host->AskForDeviceSettingsModal();
}
