#pragma once

#include <QObject>

namespace Halvoren {

// What a capture asks of the room: the room-wide switches and playback volumes, and their change
// signals. The room's delegate implements it; a capture holds it by weak reference and treats a gone
// delegate as one that allows everything. Queries from any thread; signals on the delegate's thread.
class CaptureRoomDelegate : public QObject {
    Q_OBJECT
public:
    explicit CaptureRoomDelegate(QObject* parent = nullptr) : QObject(parent) {}

    virtual bool IsRoomAudioDisabled() const = 0;
    virtual bool IsRoomAudioPlaybackMuted() const = 0;
    virtual float GetRoomParticipantAudioPlaybackVolume() const = 0;
    virtual float GetRoomStreamAudioPlaybackVolume() const = 0;
    virtual bool IsRoomVideoDisabled() const = 0;

Q_SIGNALS:
    void IsRoomAudioDisabledChanged();
    void IsRoomAudioPlaybackMutedChanged();
    void RoomParticipantAudioPlaybackVolumeChanged();
    void RoomStreamAudioPlaybackVolumeChanged();
    void IsRoomVideoDisabledChanged();
};

} // namespace Halvoren
