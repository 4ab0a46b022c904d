/*
 * Turns the tool bar's switches into calls on the local stream and the bound room, and relays
 * their signals back as property changes. The microphone, camera and sound states are not cached:
 * their getters ask the stream or the room again on every read. The setters announce nothing
 * themselves; the news comes back through the connections made in SetRoom and SetStream. The room
 * is held weakly but the stream is shared, so a stream stays alive here until SetStream replaces
 * it.
 */
#include "modules/DeviceSettings/MainDeviceStateController.h"

#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "modules/Room/StreamRoom.h"

MainDeviceStateController::~MainDeviceStateController() = default;

void MainDeviceStateController::SetRoom(const std::weak_ptr<StreamRoom>& room)
{
    // A room that is already gone took its connections with it. Unhooking a live one first also
    // keeps a second call with the same room from doubling its signals.
    if (const auto previous = room_.lock())
        disconnect(previous.get(), nullptr, this, nullptr);
    room_ = room;
    if (const auto bound = room.lock()) {
        connect(bound.get(), &StreamRoom::RoomModeChanged, this, &MainDeviceStateController::IsViewOnlyModeChanged);
        connect(bound.get(), &StreamRoom::HasAudioPlaybackDeviceChanged, this,
                &MainDeviceStateController::IsSpeakerNoneChanged);
        connect(bound.get(), &StreamRoom::IsRoomAudioPlaybackMutedChanged, this,
                &MainDeviceStateController::IsSpeakerEnabledChanged);
    }
    // Runs for an empty room too, so the switches then fall back to off.
    AnnounceRoom();
}

void MainDeviceStateController::SetStream(const std::shared_ptr<StreamItem>& stream)
{
    if (stream == stream_)
        return;
    if (stream_)
        disconnect(stream_.get(), nullptr, this, nullptr);
    stream_ = stream;
    if (stream_) {
        connect(stream_.get(), &StreamItem::IsAudioCaptureEnabledChanged, this,
                &MainDeviceStateController::IsMicEnabledChanged);
        // The enabled state also depends on having a source, so a source that comes or goes
        // announces more than its own flag.
        connect(stream_.get(), &StreamItem::HasAudioSourceChanged, this, &MainDeviceStateController::AnnounceStream);
        connect(stream_.get(), &StreamItem::IsVideoCaptureEnabledChanged, this,
                &MainDeviceStateController::IsCamEnabledChanged);
        connect(stream_.get(), &StreamItem::HasVideoSourceChanged, this, &MainDeviceStateController::AnnounceStream);
    }
    AnnounceStream();
}

void MainDeviceStateController::AnnounceStream()
{
    Q_EMIT IsMicNoneChanged();
    Q_EMIT IsMicEnabledChanged();
    Q_EMIT IsCamNoneChanged();
    Q_EMIT IsCamEnabledChanged();
}

void MainDeviceStateController::AnnounceRoom()
{
    Q_EMIT IsViewOnlyModeChanged();
    Q_EMIT IsSpeakerNoneChanged();
    Q_EMIT IsSpeakerEnabledChanged();
}

bool MainDeviceStateController::IsViewOnlyMode() const
{
    const auto room = room_.lock();
    return room && room->GetRoomMode() == RoomMode::ViewOnly;
}

bool MainDeviceStateController::IsMicNone() const
{
    return !stream_ || !stream_->HasAudioSource();
}

bool MainDeviceStateController::IsMicEnabled() const
{
    // IsMicNone covers the empty stream, so it must be tested before stream_ is used.
    return !IsMicNone() && stream_->IsAudioCaptureEnabled(false);
}

void MainDeviceStateController::SetMicEnabled(bool on)
{
    if (IsMicNone() || on == IsMicEnabled())
        return;
    stream_->SetAudioCaptureEnabled(on);
}

bool MainDeviceStateController::IsCamNone() const
{
    return !stream_ || !stream_->HasVideoSource();
}

bool MainDeviceStateController::IsCamEnabled() const
{
    return !IsCamNone() && stream_->IsVideoCaptureEnabled(false);
}

void MainDeviceStateController::SetCamEnabled(bool on)
{
    if (IsCamNone() || on == IsCamEnabled())
        return;
    stream_->SetVideoCaptureEnabled(on);
}

bool MainDeviceStateController::IsSpeakerNone() const
{
    const auto room = room_.lock();
    return !room || !room->HasAudioPlaybackDevice();
}

bool MainDeviceStateController::IsSpeakerEnabled() const
{
    const auto room = room_.lock();
    // The lock held here keeps the room alive while IsSpeakerNone locks it again.
    return room && !IsSpeakerNone() && !room->IsRoomAudioPlaybackMuted();
}

void MainDeviceStateController::SetSpeakerEnabled(bool on)
{
    // The room stores the opposite state, muted: on = true sends false.
    if (const auto room = room_.lock())
        room->SetRoomAudioPlaybackMuted(!on);
}

void MainDeviceStateController::showDeviceSettingsModal()
{
    LOG(Halvoren::Logger::Info, "LiveRoom", "Device settings asked for from the tool bar: they open from the application's settings");
}
