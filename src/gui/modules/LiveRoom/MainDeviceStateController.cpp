/*
 * Keeps no switch state of its own: the getters read the stream item, the setters go to the room,
 * and the item's signals are passed on as the properties' notifications. Changing the room or the
 * stream announces every property, so bindings read them all again.
 */
#include "modules/LiveRoom/MainDeviceStateController.h"

#include "modules/LiveRoom/LiveRoom.h"
#include "modules/Room/StreamItem.h"

MainDeviceStateController::MainDeviceStateController(QObject* parent) : QObject(parent) {}

MainDeviceStateController::~MainDeviceStateController()
{
    // Done by hand because stream_ is released with the members, before the QObject base would
    // break the connections.
    for (const auto& connection : connections_)
        disconnect(connection);
}

void MainDeviceStateController::SetLiveRoom(std::weak_ptr<LiveRoom> room)
{
    room_ = std::move(room);
    AnnounceAll();
}

void MainDeviceStateController::SetStream(std::shared_ptr<StreamItem> stream)
{
    // Binding the same item again would only double the work and announce changes that did not
    // happen.
    if (stream == stream_)
        return;
    // The old item may live on with other owners, and its signals must no longer reach this
    // object.
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    stream_ = std::move(stream);
    if (stream_) {
        // Connects signal to signal and keeps the handle, which the next SetStream or the
        // destructor uses to disconnect.
        const auto relay = [this](auto change, auto announce) {
            connections_.push_back(connect(stream_.get(), change, this, announce));
        };
        // A source change announces two properties because IsMicEnabled also depends on the
        // source: if it goes while capture is on, none turns true and enabled turns false. Camera
        // and speaker are paired the same way.
        relay(&StreamItem::HasAudioSourceChanged, &MainDeviceStateController::IsMicNoneChanged);
        relay(&StreamItem::HasAudioSourceChanged, &MainDeviceStateController::IsMicEnabledChanged);
        relay(&StreamItem::IsAudioCaptureEnabledChanged, &MainDeviceStateController::IsMicEnabledChanged);
        relay(&StreamItem::HasVideoSourceChanged, &MainDeviceStateController::IsCamNoneChanged);
        relay(&StreamItem::HasVideoSourceChanged, &MainDeviceStateController::IsCamEnabledChanged);
        relay(&StreamItem::IsVideoCaptureEnabledChanged, &MainDeviceStateController::IsCamEnabledChanged);
        relay(&StreamItem::HasAudioPlaybackDeviceChanged, &MainDeviceStateController::IsSpeakerNoneChanged);
        relay(&StreamItem::HasAudioPlaybackDeviceChanged, &MainDeviceStateController::IsSpeakerEnabledChanged);
        relay(&StreamItem::IsAudioPlaybackEnabledChanged, &MainDeviceStateController::IsSpeakerEnabledChanged);
    }
    // Runs after the swap, so bindings read the new item, or none and off when it is empty.
    AnnounceAll();
}

void MainDeviceStateController::AnnounceAll()
{
    Q_EMIT IsViewOnlyModeChanged();
    Q_EMIT IsMicNoneChanged();
    Q_EMIT IsMicEnabledChanged();
    Q_EMIT IsCamNoneChanged();
    Q_EMIT IsCamEnabledChanged();
    Q_EMIT IsSpeakerNoneChanged();
    Q_EMIT IsSpeakerEnabledChanged();
}

bool MainDeviceStateController::IsViewOnlyMode() const
{
    const auto room = room_.lock();
    // A room that is gone does not count as view-only.
    return room && room->GetRoomMode() == RoomMode::ViewOnly;
}

bool MainDeviceStateController::IsMicNone() const { return !stream_ || !stream_->HasAudioSource(); }
// IsMicNone is tested first because it also covers a null stream_; the camera and speaker getters
// rely on the same order.
bool MainDeviceStateController::IsMicEnabled() const { return !IsMicNone() && stream_->IsAudioCaptureEnabled(false); }
bool MainDeviceStateController::IsCamNone() const { return !stream_ || !stream_->HasVideoSource(); }
bool MainDeviceStateController::IsCamEnabled() const { return !IsCamNone() && stream_->IsVideoCaptureEnabled(false); }
bool MainDeviceStateController::IsSpeakerNone() const { return !stream_ || !stream_->HasAudioPlaybackDevice(); }
bool MainDeviceStateController::IsSpeakerEnabled() const
{
    return !IsSpeakerNone() && stream_->IsAudioPlaybackEnabled(false);
}

// Through the room, which keeps the choice for a local stream made later.
void MainDeviceStateController::SetMicEnabled(bool on)
{
    // Nothing is announced here; the property's change is signalled by the stream item. Without a
    // room the request is dropped.
    if (const auto room = room_.lock())
        room->SetMainStreamMicEnabled(on);
}

void MainDeviceStateController::SetCamEnabled(bool on)
{
    if (const auto room = room_.lock())
        room->SetMainStreamCameraEnabled(on);
}

void MainDeviceStateController::SetSpeakerEnabled(bool on)
{
    if (const auto room = room_.lock())
        room->SetMainStreamSpeakerEnabled(on);
}
