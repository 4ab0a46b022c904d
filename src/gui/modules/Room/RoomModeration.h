#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

namespace Halvoren::Backend {
class ModerationService;
} // namespace Halvoren::Backend

class RoomInformation;
class RoomStreamList;

// The room's moderation: removing and muting others, muting everyone, ending the session for
// everybody, the room's lock and who waits outside it, through the session's moderation service.
// Each request checks the user's right first, since QML reaches them whatever the user may do.
// Owned by the room model, which hands it to the tool bar and the waiting list. GUI thread.
class RoomModeration : public QObject {
    Q_OBJECT
public:
    // How a granted request reaches the core room (the room model's, so that a test room records it).
    struct Actions {
        std::function<void(const std::string& streamId)> kick;
        std::function<void(const std::string& streamId)> mute;
        std::function<void()> muteEveryone;
    };

    RoomModeration(RoomInformation& information, const RoomStreamList& streams, Actions actions);
    ~RoomModeration() override;

    // Makes the session's service for the room, once; Stop lets it go.
    void Start(const std::string& roomId);
    void Stop();
    // A service made elsewhere (a test's room), followed by nobody here.
    void UseService(std::shared_ptr<Halvoren::Backend::ModerationService> service);
    std::shared_ptr<Halvoren::Backend::ModerationService> GetService() const { return service_; }

    // Only with the do-not-disturb right; a refusal is logged. False when nothing was asked.
    bool RequestRoomLockdownChange(bool locked);
    // Those asking to come in, while the room is locked.
    int DnDGetParticipantsWaitingCount() const;
    // Act only when the room access grants "room:kick" or "room:mute_all".
    bool RemoveStreamForRoom(const std::string& streamId);
    bool MuteStreamForRoom(const std::string& streamId);
    // Every participant but this one, only with the right to mute all; a refusal is logged.
    bool MuteAllForRoom();
    // Ends the meeting for everybody, only with the right to remove participants (a refusal is
    // logged). When the service accepts, naming the admins, every stream of someone else who is not
    // an admin is removed after endSessionDelayMs, and SessionEndedForOthers is emitted.
    bool EndRoomSession();
    void RoomEndSessionAccepted(const std::vector<std::string>& adminIds);
    // The streams that go when the service accepts the end with these admins.
    std::vector<std::string> StreamsRemovedAtSessionEnd(const std::vector<std::string>& adminIds) const;
    int endSessionDelayMs = 1500;

Q_SIGNALS:
    void WaitingParticipantListChanged();
    void SessionEndedForOthers();

private:
    RoomInformation& information_;
    const RoomStreamList& streams_;
    Actions actions_;
    std::shared_ptr<Halvoren::Backend::ModerationService> service_;
};
