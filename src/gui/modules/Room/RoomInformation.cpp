// The room's information and the user's identity. GUI thread; the texts are read from any thread
// under infoMutex_.
#include "modules/Room/RoomInformation.h"

#include <algorithm>
#include <utility>

#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "capture/StreamIdentifier.h"

using Halvoren::StreamIdentifier;
using Halvoren::StreamType;
using Halvoren::Backend::BackendAPIService;
using Halvoren::Backend::RoomAccessEntity;

RoomInformation::RoomInformation() = default;

RoomInformation::~RoomInformation() = default;

// Room access and information.

bool RoomInformation::ApplyAccessResponse(const RoomAccessEntity& response)
{
    // Each kind's records are checked before anything is stored, so an incomplete answer throws
    // and leaves the information and access as they were.
    switch (response.accessKind) {
    case RoomAccessEntity::AccessKind::Minimal:
        if (!response.minimalRoom) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        // The information goes in before the access, here and for the full room, so a slot on
        // RoomAccessChanged already reads the new name and link.
        SetRoomInformation(*response.minimalRoom);
        SetRoomAccess(std::make_shared<RoomAccess>());
        return false;
    case RoomAccessEntity::AccessKind::Full:
        if (!response.fullRoom || !response.fullUser) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        SetRoomInformation(*response.fullRoom);
        SetRoomAccess(std::make_shared<RoomAccess>(*response.fullRoom, *response.fullUser));
        return true;
    case RoomAccessEntity::AccessKind::Anonymous:
        // The earlier rights are dropped before the throw, so a caller that catches it does not go
        // on with them. The room's information is left alone.
        SetRoomAccess(std::make_shared<RoomAccess>());
        throw Halvoren::Backend::Exception("Room access: not logged in", "401");
    }
    return false;
}

void RoomInformation::SetRoomAccess(std::shared_ptr<RoomAccess> access)
{
    // Compared by content, so a repeated answer with equal records keeps the old object and emits
    // nothing. Ignoring null keeps roomAccess_ set for the readers that dereference it unchecked.
    if (!access || *access == *roomAccess_) {
        return;
    }
    // Read before the move, as the old object may be gone after it. Both signals go out with the
    // new access in place.
    const bool mfaBefore = roomAccess_->IsRoomMfaRequired();
    roomAccess_ = std::move(access);
    if (mfaBefore != roomAccess_->IsRoomMfaRequired()) {
        Q_EMIT IsRoomMFAChanged();
    }
    Q_EMIT RoomAccessChanged();
}

void RoomInformation::SetRoomInformation(const RoomAccessEntity::MinimalRoom& room)
{
    SetRoomID(room.id);
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    SetLobbyParticipantCount(0);
    SetRoomLocked(room.roomState.isDndActive);
    // The link takes the hash from the answer itself; the stored hash is not changed.
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + room.roomHash);
}

void RoomInformation::SetRoomInformation(const RoomAccessEntity::FullRoom& room)
{
    SetRoomID(room.id);
    SetRoomOwner(room.creator.displayName);
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    // The list may keep those who have left: only those still in the room count.
    int inTheRoom = 0;
    // A missing list counts as 0. Of three participants, one of them with a leftAt, the count is
    // 2.
    if (room.participants) {
        inTheRoom = static_cast<int>(std::count_if(room.participants->begin(), room.participants->end(),
                                                   [](const auto& participant) { return !participant.leftAt; }));
    }
    SetLobbyParticipantCount(inTheRoom);
    SetRoomLocked(room.roomState.isDndActive);
    SetOrganizationID(room.organizationId);
    // Unlike the minimal room's, this link uses the stored hash, so SetRoomHash must have run
    // before.
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + GetRoomHash());
}

// Emits nothing, so those who show the room are not told here. As the stored texts are now empty,
// the next room's non-empty texts count as changes, even when it is the same room again.
void RoomInformation::ClearRoomInformation()
{
    std::lock_guard lock(infoMutex_);
    roomInfo_ = {};
}

// Options.

void RoomInformation::SetRoomOptions(const RoomOptions& options)
{
    // The whole record is compared, so RoomModeChanged can come with an unchanged mode.
    if (!(roomOptions_ == options)) {
        roomOptions_ = options;
        Q_EMIT RoomModeChanged();
    }
}

void RoomInformation::SetRoomMode(RoomMode mode)
{
    if (mode != roomOptions_.mode) {
        roomOptions_.mode = mode;
        Q_EMIT RoomModeChanged();
    }
}

// Identity.

bool RoomInformation::SetIdentity(std::string RoomInformation::*member, const std::string& value)
{
    // The user ID and the stream ID made from it change under one lock, so a thread that has read
    // the new user ID cannot then read the old stream ID. The signal is left to the callers: a
    // slot that reads the identity would lock the mutex again.
    std::lock_guard lock(infoMutex_);
    if (this->*member == value) {
        return false;
    }
    this->*member = value;
    if (member == &RoomInformation::userID_) {
        // The mode is read only here. A later SetRoomMode does not rebuild the stream ID, and
        // setting the same user ID again returns above, so the mode must be set before the user
        // ID.
        const StreamType type =
            roomOptions_.mode == RoomMode::Recording ? StreamType::RecordingAgent : StreamType::Participant;
        localParticipantStreamID_ = StreamIdentifier(type, value, value, {}).ToString(true);
    }
    return true;
}

void RoomInformation::SetUserID(const std::string& id)
{
    if (SetIdentity(&RoomInformation::userID_, id)) {
        Q_EMIT UserIdChanged();
    }
}

void RoomInformation::SetUserDisplayName(const std::string& name)
{
    if (SetIdentity(&RoomInformation::userDisplayName_, name)) {
        Q_EMIT UserDisplayNameChanged();
    }
}

void RoomInformation::SetUserEmail(const std::string& email)
{
    if (SetIdentity(&RoomInformation::userEmail_, email)) {
        Q_EMIT UserEmailChanged();
    }
}

void RoomInformation::SetUserAuthType(const std::string& type)
{
    if (SetIdentity(&RoomInformation::userAuthType_, type)) {
        Q_EMIT UserAuthTypeChanged();
    }
}

std::string RoomInformation::GetUserID() const
{
    std::lock_guard lock(infoMutex_);
    return userID_;
}

std::string RoomInformation::GetUserDisplayName() const
{
    std::lock_guard lock(infoMutex_);
    return userDisplayName_;
}

std::string RoomInformation::GetUserEmail() const
{
    std::lock_guard lock(infoMutex_);
    return userEmail_;
}

std::string RoomInformation::GetUserAuthType() const
{
    std::lock_guard lock(infoMutex_);
    return userAuthType_;
}

std::string RoomInformation::GetLocalParticipantStreamID() const
{
    std::lock_guard lock(infoMutex_);
    return localParticipantStreamID_;
}

// Room properties.

std::string RoomInformation::ReadInfo(const std::string RoomInfo::*field) const
{
    std::lock_guard lock(infoMutex_);
    return roomInfo_.*field;
}

// A change is told by whether the optional holds a value, not by its text: going from an empty
// name to "A" returns an empty string that still tests true, and writing "A" again returns
// nullopt.
std::optional<std::string> RoomInformation::WriteInfo(std::string RoomInfo::*field, const std::string& value)
{
    std::lock_guard lock(infoMutex_);
    if (roomInfo_.*field == value) {
        return std::nullopt;
    }
    return std::exchange(roomInfo_.*field, value);
}

std::string RoomInformation::GetRoomID() const { return ReadInfo(&RoomInfo::id); }
std::string RoomInformation::GetRoomHash() const { return ReadInfo(&RoomInfo::hash); }
std::string RoomInformation::GetRoomName() const { return ReadInfo(&RoomInfo::name); }
std::string RoomInformation::GetRoomOwner() const { return ReadInfo(&RoomInfo::owner); }
std::string RoomInformation::GetRoomLink() const { return ReadInfo(&RoomInfo::link); }
std::string RoomInformation::GetOrganizationID() const { return ReadInfo(&RoomInfo::organizationId); }

bool RoomInformation::SetRoomID(const std::string& id)
{
    if (!WriteInfo(&RoomInfo::id, id)) {
        return false;
    }
    Q_EMIT RoomIdChanged();
    return true;
}

// After this, SetRoomID with the same ID returns false and emits nothing.
void RoomInformation::StoreRoomID(const std::string& id)
{
    WriteInfo(&RoomInfo::id, id);
}

void RoomInformation::SetRoomHash(const std::string& hash)
{
    WriteInfo(&RoomInfo::hash, hash);
}

void RoomInformation::SetRoomName(const std::string& name)
{
    if (const auto previous = WriteInfo(&RoomInfo::name, name)) {
        Q_EMIT RoomNameChanged(*previous, name);
    }
}

void RoomInformation::SetRoomOwner(const std::string& owner)
{
    if (const auto previous = WriteInfo(&RoomInfo::owner, owner)) {
        Q_EMIT RoomOwnerChanged(*previous, owner);
    }
}

void RoomInformation::SetRoomLink(const std::string& link)
{
    if (WriteInfo(&RoomInfo::link, link)) {
        Q_EMIT RoomLinkChanged();
    }
}

void RoomInformation::SetOrganizationID(const std::string& id)
{
    WriteInfo(&RoomInfo::organizationId, id);
}

void RoomInformation::SetLobbyParticipantCount(int count)
{
    {
        // The inner scope ends the lock before the signal: a slot calling GetLobbyParticipantCount
        // would otherwise lock infoMutex_, which is not recursive, a second time on this thread.
        std::lock_guard lock(infoMutex_);
        if (lobbyParticipantCount_ == count) {
            return;
        }
        lobbyParticipantCount_ = count;
    }
    Q_EMIT LobbyParticipantCountChanged();
}

int RoomInformation::GetLobbyParticipantCount() const
{
    std::lock_guard lock(infoMutex_);
    return lobbyParticipantCount_;
}

void RoomInformation::SetRoomPublic(bool isPublic)
{
    // The public and locked flags are read without the lock, so unlike the texts and the lobby
    // count they are for the GUI thread only.
    if (roomInfo_.isPublic != isPublic) {
        roomInfo_.isPublic = isPublic;
        Q_EMIT IsRoomPublicChanged();
    }
}

void RoomInformation::SetRoomLocked(bool locked)
{
    if (roomInfo_.isLocked != locked) {
        roomInfo_.isLocked = locked;
        Q_EMIT IsRoomLockedChanged();
    }
}

bool RoomInformation::IsRoomMFA() const
{
    const auto access = roomAccess_;
    return access->IsRoomMfaRequired();
}
