// The room's moderation requests, each checked against the user's rights. GUI thread.
#include "modules/Room/RoomModeration.h"

#include <set>

#include <QTimer>

#include "backend/ModerationService.h"
#include "log/Logger.h"
#include "modules/Room/RoomInformation.h"
#include "modules/Room/RoomStreamList.h"
#include "modules/Room/StreamItem.h"

using Halvoren::Logger;
using Halvoren::Backend::ModerationService;

namespace {
// Log category shared by this class's refusals and its session-end message.
constexpr const char* kCategory = "LiveRoom";
} // namespace

RoomModeration::RoomModeration(RoomInformation& information, const RoomStreamList& streams, Actions actions)
    : information_(information), streams_(streams), actions_(std::move(actions))
{
}

RoomModeration::~RoomModeration() = default;

// The service is followed through three connections: the lock state goes into the room
// information, a change of the waiting list is passed on as this class's own signal, and an
// accepted end schedules the removal of streams.
void RoomModeration::Start(const std::string& roomId)
{
    // A second Start, or one after UseService, keeps the service already in place, whatever room
    // ID is given.
    if (service_) {
        return;
    }
    service_ = std::make_shared<ModerationService>(roomId);
    connect(service_.get(), &ModerationService::DnDLockdownStatusChanged, this,
            [this](bool locked) { information_.SetRoomLocked(locked); });
    connect(service_.get(), &ModerationService::DnDAccessParticipantListChanged, this,
            &RoomModeration::WaitingParticipantListChanged);
    connect(service_.get(), &ModerationService::RoomEndSessionAccepted, this, &RoomModeration::RoomEndSessionAccepted);
}

void RoomModeration::UseService(std::shared_ptr<ModerationService> service)
{
    service_ = std::move(service);
}

void RoomModeration::Stop()
{
    if (service_) {
        // Others may hold the service through GetService, so dropping our pointer need not destroy
        // it; without the disconnect its signals would still arrive here after Stop.
        disconnect(service_.get(), nullptr, this, nullptr);
        service_.reset();
    }
}

bool RoomModeration::RequestRoomLockdownChange(bool locked)
{
    const auto access = information_.GetRoomAccess();
    // Missing room access counts as a refusal, just like a missing right.
    if (!access || !access->UserCanEnableDnD()) {
        LOG(Logger::Warning, kCategory, "Not %s the room: no right to switch do-not-disturb",
            locked ? "locking" : "unlocking");
        return false;
    }
    if (!service_) {
        return false;
    }
    service_->DnDRequestLockdownChange(locked);
    // The new state shows at once, without waiting for DnDLockdownStatusChanged, which writes the
    // same flag whenever the service reports it.
    information_.SetRoomLocked(locked);
    return true;
}

int RoomModeration::DnDGetParticipantsWaitingCount() const
{
    // With three people waiting this gives 3 while the room is locked and 0 once it is unlocked;
    // without a service it is 0 as well.
    return information_.IsRoomLocked() && service_ ? service_->DnDGetAccessParticipantListCount() : 0;
}

bool RoomModeration::RemoveStreamForRoom(const std::string& streamId)
{
    // A control can be reached from QML whatever the user may do: the right is checked here.
    if (!information_.GetRoomAccess()->UserCanKickFromRoom()) {
        LOG(Logger::Warning, kCategory, "Not removing %s from the room: no right to remove participants",
            streamId.c_str());
        return false;
    }
    actions_.kick(streamId);
    return true;
}

bool RoomModeration::MuteStreamForRoom(const std::string& streamId)
{
    if (!information_.GetRoomAccess()->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting %s for the room: no right to mute participants", streamId.c_str());
        return false;
    }
    actions_.mute(streamId);
    return true;
}

bool RoomModeration::MuteAllForRoom()
{
    const auto access = information_.GetRoomAccess();
    if (!access || !access->UserCanMuteAll()) {
        LOG(Logger::Warning, kCategory, "Not muting everyone: no right to mute participants");
        return false;
    }
    actions_.muteEveryone();
    return true;
}

bool RoomModeration::EndRoomSession()
{
    const auto access = information_.GetRoomAccess();
    if (!access || !access->UserCanEndSession()) {
        LOG(Logger::Warning, kCategory, "Not ending the session: no right to remove participants");
        return false;
    }
    // True covers only the request itself: the streams go later, once RoomEndSessionAccepted has
    // run and its delay has passed.
    return service_ && service_->EndRoomSession();
}

std::vector<std::string> RoomModeration::StreamsRemovedAtSessionEnd(const std::vector<std::string>& adminIds) const
{
    const std::set<std::string> admins(adminIds.begin(), adminIds.end());
    const std::string self = information_.GetUserID();
    std::vector<std::string> removed;
    // Cameras and shares alike: everything a non-admin brought goes with them.
    for (const auto& item : streams_.GetStreams()) {
        const std::string& owner = item->GetID().ownerID;
        // With self "a", admins {"b"} and streams owned by a, b, c and c, the two keys of c are
        // returned. Self is tested separately, so our own streams stay even when the service's
        // list leaves us out.
        if (owner != self && !admins.count(owner)) {
            removed.push_back(item->GetKey());
        }
    }
    return removed;
}

void RoomModeration::RoomEndSessionAccepted(const std::vector<std::string>& adminIds)
{
    // The list is fixed now and copied into the timer's lambda: a stream that arrives during the
    // delay is not removed.
    const std::vector<std::string> removed = StreamsRemovedAtSessionEnd(adminIds);
    LOG(Logger::Info, kCategory, "Session ended for everyone: %zu streams of non-admins go", removed.size());
    Q_EMIT SessionEndedForOthers();
    // Bound to this object: the room model that owns it takes it along when it goes.
    QTimer::singleShot(endSessionDelayMs, this, [this, removed] {
        for (const auto& id : removed) {
            // Goes through the checked request, so the right to remove is tested again for each
            // stream when the delay ends.
            RemoveStreamForRoom(id);
        }
    });
}
