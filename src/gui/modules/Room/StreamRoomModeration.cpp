// The room's moderation requests: removing and muting others, muting everyone, ending the session
// for everybody and the room's lock. Each checks the user's right first, since QML reaches them
// whatever the user may do. GUI thread.
#include "modules/Room/StreamRoom.h"

#include <set>

#include <QTimer>

#include "backend/ModerationService.h"
#include "log/Logger.h"
#include "modules/Room/StreamItem.h"
#include "room/VideoRoom.h"

using Halvoren::Logger;
using Halvoren::VideoRoom;

namespace {
constexpr const char* kCategory = "LiveRoom";
} // namespace

// Returns true once the request has been handed to the service, not once the room is known to be
// locked. Without the right or the service it returns false and the flag stays unchanged.
bool StreamRoom::RequestRoomLockdownChange(bool locked)
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanEnableDnD()) {
        LOG(Logger::Warning, kCategory, "Not %s the room: no right to switch do-not-disturb",
            locked ? "locking" : "unlocking");
        return false;
    }
    if (!moderationService_) {
        return false;
    }
    moderationService_->DnDRequestLockdownChange(locked);
    // The flag changes at once so the panels follow the click. The next room information sets it
    // again from the service's own state.
    SetRoomLocked(locked);
    return true;
}

int StreamRoom::DnDGetParticipantsWaitingCount() const
{
    // The condition covers both tests: an unlocked room gives 0 even if the service still has
    // people on its list.
    return roomInfo_.isLocked && moderationService_ ? moderationService_->DnDGetAccessParticipantListCount() : 0;
}

bool StreamRoom::RemoveStreamForRoom(const std::string& streamId)
{
    // A control can be reached from QML whatever the user may do: the right is checked here.
    if (!roomAccess_->UserCanKickFromRoom()) {
        LOG(Logger::Warning, kCategory, "Not removing %s from the room: no right to remove participants",
            streamId.c_str());
        return false;
    }
    KickFromRoom(streamId);
    return true;
}

bool StreamRoom::MuteStreamForRoom(const std::string& streamId)
{
    // Muting one stream takes the same right as muting everyone.
    if (!roomAccess_->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting %s for the room: no right to mute participants", streamId.c_str());
        return false;
    }
    MuteParticipant(streamId);
    return true;
}

bool StreamRoom::MuteAllForRoom()
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting everyone: no right to mute participants");
        return false;
    }
    MuteEveryone();
    return true;
}

bool StreamRoom::EndRoomSession()
{
    const auto access = roomAccess_;
    if (!access || !access->UserCanEndSession()) {
        LOG(Logger::Warning, kCategory, "Not ending the session: no right to remove participants");
        return false;
    }
    // False covers three cases alike: no right, no service, or a service that did not accept the
    // request.
    return moderationService_ && moderationService_->EndRoomSession();
}

// Lists the keys of the streams owned by neither an admin nor the user. With user A, admin B and
// two streams of C beside theirs, the result is C's two keys. The user's own streams are left out
// even when adminIds does not name the user.
std::vector<std::string> StreamRoom::StreamsRemovedAtSessionEnd(const std::vector<std::string>& adminIds)
{
    const std::set<std::string> admins(adminIds.begin(), adminIds.end());
    const std::string self = GetUserID();
    std::vector<std::string> removed;
    // Cameras and shares alike: everything a non-admin brought goes with them.
    for (const auto& item : GetStreams()) {
        const std::string& owner = item->GetID().ownerID;
        if (owner != self && !admins.count(owner)) {
            removed.push_back(item->GetKey());
        }
    }
    return removed;
}

void StreamRoom::RoomEndSessionAccepted(const std::vector<std::string>& adminIds)
{
    // The list is fixed before the delay, so a stream that joins while the timer runs is not
    // removed.
    const std::vector<std::string> removed = StreamsRemovedAtSessionEnd(adminIds);
    LOG(Logger::Info, kCategory, "Session ended for everyone: %zu streams of non-admins go", removed.size());
    Q_EMIT SessionEndedForOthers();
    // With the room as context the timer's call is dropped if the room is destroyed first, and the
    // weak pointer holds the room during the loop. RemoveStreamForRoom checks the right again for
    // each stream, as it stands when the timer fires.
    QTimer::singleShot(endSessionDelayMs, this, [weak = weak_from_this(), removed] {
        if (const auto room = weak.lock()) {
            for (const auto& id : removed) {
                room->RemoveStreamForRoom(id);
            }
        }
    });
}

// Sends the request with no check of its own. Calls on the user's behalf go through
// RemoveStreamForRoom, which tests the right first.
void StreamRoom::KickFromRoom(const std::string& streamId)
{
    VideoRoom::Instance()->KickFromRoom(streamId);
}

void StreamRoom::MuteParticipant(const std::string& streamId)
{
    VideoRoom::Instance()->MuteParticipant(streamId);
}

void StreamRoom::MuteEveryone()
{
    VideoRoom::Instance()->MuteAll();
}
