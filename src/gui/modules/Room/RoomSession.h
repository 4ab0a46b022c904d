#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "modules/Room/RoomTypes.h"

// The room's session as the lobby and the link handler drive it and the top bar follows it: whether it
// has started, its connection and mode, the room's information asked again, and the session's start,
// failure and recorder status as they happen. A part of the room model, which carries out the
// operations and passes its start and failure on here. GUI thread only.
class RoomSession : public QObject {
    Q_OBJECT
public:
    struct Operations {
        std::function<bool()> isInitialized;
        std::function<void()> connectToRoom;
        std::function<void(RoomMode mode)> setRoomMode;
        std::function<void()> updateRoomInformation;
    };

    explicit RoomSession(Operations operations);
    ~RoomSession() override;

    bool IsInitialized() const { return operations_.isInitialized(); }
    void ConnectToRoom() { operations_.connectToRoom(); }
    void SetRoomMode(RoomMode mode) { operations_.setRoomMode(mode); }
    // Asks the service for the room's information again; the information part takes the answer.
    void UpdateRoomInformation() { operations_.updateRoomInformation(); }

Q_SIGNALS:
    void InitCompleted();
    // The session could not start; the lobby shows the description.
    void InitFailed(const QString& description);
    // The session's recorder reported a status (also one made after the listener was bound).
    void RecordingStatusChanged();

private:
    const Operations operations_;
};
