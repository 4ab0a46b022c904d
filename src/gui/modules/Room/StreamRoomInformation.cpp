// The room's information as the service gives it (access, name, link, lock...), the user's identity
// and the room-wide audio switches. GUI thread; the identity and information texts are read from
// any thread under infoMutex_.
#include "modules/Room/StreamRoom.h"

#include <algorithm>

#include <QCoreApplication>

#include "audio/AudioPlaybackDeviceManager.h"
#include "backend/BackendAPIService.h"
#include "backend/Exception.h"
#include "log/Logger.h"
#include "modules/Room/PushToTalkHandler.h"
#include "modules/Room/StreamItem.h"

using Halvoren::Logger;
using Halvoren::StreamIdentifier;
using Halvoren::StreamType;
using Halvoren::Backend::BackendAPIService;
using Halvoren::Backend::RoomAccessEntity;

namespace {
constexpr const char* kCategory = "LiveRoom";
} // namespace

// Room access and information.

void StreamRoom::UpdateRoomInformation()
{
    // The reply may come after the room is gone. A weak pointer lets the callback find that out
    // without keeping the room alive meanwhile.
    const std::weak_ptr<StreamRoom> weak = weak_from_this();
    BackendAPIService::Instance()
        ->GetRoomAccessByHash(GetRoomHash())
        .then(QCoreApplication::instance(),
              [weak](const RoomAccessEntity& response) {
                  if (const auto self = weak.lock()) {
                      self->HandleRoomAccessResponse(response);
                  }
              })
        .onFailed(QCoreApplication::instance(), [](const Halvoren::HTTP::Exception& error) {
            LOG(Logger::Error, kCategory, "Error getting room access information: code=%i, %s",
                error.GetHttpStatusCode(), error.GetDescription().c_str());
        });
}

// Turns one reply into the room's state according to its access kind. A throw fails the future
// that the then step in UpdateRoomInformation returns, so the checks come before the first setter
// wherever a part of the reply may be absent.
void StreamRoom::HandleRoomAccessResponse(const RoomAccessEntity& response)
{
    switch (response.accessKind) {
    case RoomAccessEntity::AccessKind::Minimal:
        if (!response.minimalRoom) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        // The information goes in before the access, so a slot run directly by RoomAccessChanged
        // already reads the new name, link and lock.
        SetRoomInformation(*response.minimalRoom);
        SetRoomAccess(std::make_shared<RoomAccess>());
        break;
    case RoomAccessEntity::AccessKind::Full:
        if (!response.fullRoom || !response.fullUser) {
            throw Halvoren::Backend::Exception("Room access: invalid response", "403");
        }
        SetRoomInformation(*response.fullRoom);
        SetRoomAccess(std::make_shared<RoomAccess>(*response.fullRoom, *response.fullUser));
        // Comes last because the room's information and the user's rights are both in place by
        // then.
        UpdateRoomMode(false);
        break;
    case RoomAccessEntity::AccessKind::Anonymous:
        // The rights are reset before the throw, so rights from an earlier reply do not outlive
        // the login. The room's name and link stay as they were.
        SetRoomAccess(std::make_shared<RoomAccess>());
        throw Halvoren::Backend::Exception("Room access: not logged in", "401");
    }
}

// Replaces the access object as a whole instead of changing it in place, so code that copied the
// pointer goes on reading a consistent old one. roomAccess_ must already hold an object, since it
// is dereferenced for the comparison.
void StreamRoom::SetRoomAccess(std::shared_ptr<RoomAccess> access)
{
    // Compared by value: a repeated reply with the same rights builds a new object but sends no
    // signal.
    if (!access || *access == *roomAccess_) {
        return;
    }
    // Must be read before the move below, which may free the old object.
    const bool mfaBefore = roomAccess_->IsRoomMfaRequired();
    roomAccess_ = std::move(access);
    if (mfaBefore != roomAccess_->IsRoomMfaRequired()) {
        Q_EMIT IsRoomMFAChanged();
    }
    Q_EMIT RoomAccessChanged();
}

// Fills in what a minimal reply carries. Owner and organization are not part of this overload and
// keep their values. Each setter signals only a real change, so applying the same reply twice is
// silent.
void StreamRoom::SetRoomInformation(const RoomAccessEntity::MinimalRoom& room)
{
    if (WriteInfo(&RoomInfo::id, room.id)) {
        Q_EMIT RoomIdChanged();
    }
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    SetLobbyParticipantCount(0);
    SetRoomLocked(room.roomState.isDndActive);
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + room.roomHash);
}

// Fills in everything from a full reply. Unlike the minimal overload, the link is built from the
// hash the room already holds, not from one in the reply.
void StreamRoom::SetRoomInformation(const RoomAccessEntity::FullRoom& room)
{
    if (WriteInfo(&RoomInfo::id, room.id)) {
        Q_EMIT RoomIdChanged();
    }
    SetRoomOwner(room.creator.displayName);
    SetRoomName(room.displayName.value_or(""));
    SetRoomPublic(room.isPublic);
    // The list may keep those who have left: only those still in the room count.
    int inTheRoom = 0;
    // With no participant list the count stays 0. With five entries, two of them having leftAt
    // set, it is 3.
    if (room.participants) {
        inTheRoom = static_cast<int>(std::count_if(room.participants->begin(), room.participants->end(),
                                                   [](const auto& participant) { return !participant.leftAt; }));
    }
    SetLobbyParticipantCount(inTheRoom);
    SetRoomLocked(room.roomState.isDndActive);
    SetOrganizationID(room.organizationId);
    SetRoomLink("https://" + BackendAPIService::Instance()->GetHostname() + "/rooms/" + GetRoomHash());
}

// Identity.

bool StreamRoom::SetIdentity(std::string StreamRoom::*member, const std::string& value)
{
    std::lock_guard lock(infoMutex_);
    if (this->*member == value) {
        return false;
    }
    this->*member = value;
    // The local stream's ID is derived from the user's ID and is rebuilt under the same lock, so a
    // thread that has read the new user ID does not then get the old stream ID. The room's mode is
    // read at this moment: it has to be set before the user ID for a recording room to get a
    // RecordingAgent ID.
    if (member == &StreamRoom::userID_) {
        const StreamType type =
            roomOptions_.mode == RoomMode::Recording ? StreamType::RecordingAgent : StreamType::Participant;
        localParticipantStreamID_ = StreamIdentifier(type, value, value, {}).ToString(true);
    }
    return true;
}

void StreamRoom::SetUserID(const std::string& id)
{
    if (SetIdentity(&StreamRoom::userID_, id)) {
        Q_EMIT UserIdChanged();
    }
}

void StreamRoom::SetUserDisplayName(const std::string& name)
{
    if (SetIdentity(&StreamRoom::userDisplayName_, name)) {
        Q_EMIT UserDisplayNameChanged();
    }
}

void StreamRoom::SetUserEmail(const std::string& email)
{
    if (SetIdentity(&StreamRoom::userEmail_, email)) {
        Q_EMIT UserEmailChanged();
    }
}

void StreamRoom::SetUserAuthType(const std::string& type)
{
    if (SetIdentity(&StreamRoom::userAuthType_, type)) {
        Q_EMIT UserAuthTypeChanged();
    }
}

std::string StreamRoom::GetUserID() const
{
    std::lock_guard lock(infoMutex_);
    return userID_;
}

std::string StreamRoom::GetUserDisplayName() const
{
    std::lock_guard lock(infoMutex_);
    return userDisplayName_;
}

std::string StreamRoom::GetUserEmail() const
{
    std::lock_guard lock(infoMutex_);
    return userEmail_;
}

std::string StreamRoom::GetUserAuthType() const
{
    std::lock_guard lock(infoMutex_);
    return userAuthType_;
}

// Room properties.

std::string StreamRoom::ReadInfo(const std::string RoomInfo::*field) const
{
    std::lock_guard lock(infoMutex_);
    return roomInfo_.*field;
}

// Stores the value and returns the one it replaced, or nullopt when nothing changed. Callers test
// the optional, not the text: going from an empty name to "Daily" returns an optional holding "",
// which counts as true, so RoomNameChanged("", "Daily") is sent.
std::optional<std::string> StreamRoom::WriteInfo(std::string RoomInfo::*field, const std::string& value)
{
    std::lock_guard lock(infoMutex_);
    if (roomInfo_.*field == value) {
        return std::nullopt;
    }
    return std::exchange(roomInfo_.*field, value);
}

std::string StreamRoom::GetRoomID() const { return ReadInfo(&RoomInfo::id); }
std::string StreamRoom::GetRoomHash() const { return ReadInfo(&RoomInfo::hash); }
std::string StreamRoom::GetRoomName() const { return ReadInfo(&RoomInfo::name); }
std::string StreamRoom::GetRoomOwner() const { return ReadInfo(&RoomInfo::owner); }
std::string StreamRoom::GetRoomLink() const { return ReadInfo(&RoomInfo::link); }
std::string StreamRoom::GetOrganizationID() const { return ReadInfo(&RoomInfo::organizationId); }

void StreamRoom::SetRoomName(const std::string& name)
{
    if (const auto previous = WriteInfo(&RoomInfo::name, name)) {
        Q_EMIT RoomNameChanged(*previous, name);
    }
}

void StreamRoom::SetRoomOwner(const std::string& owner)
{
    if (const auto previous = WriteInfo(&RoomInfo::owner, owner)) {
        Q_EMIT RoomOwnerChanged(*previous, owner);
    }
}

void StreamRoom::SetRoomLink(const std::string& link)
{
    if (WriteInfo(&RoomInfo::link, link)) {
        Q_EMIT RoomLinkChanged();
    }
}

void StreamRoom::SetOrganizationID(const std::string& id)
{
    // The result is dropped because no signal goes with the organization.
    WriteInfo(&RoomInfo::organizationId, id);
}

void StreamRoom::SetLobbyParticipantCount(int count)
{
    {
        std::lock_guard lock(infoMutex_);
        if (lobbyParticipantCount_ == count) {
            return;
        }
        lobbyParticipantCount_ = count;
    }
    Q_EMIT LobbyParticipantCountChanged();
}

int StreamRoom::GetLobbyParticipantCount() const
{
    std::lock_guard lock(infoMutex_);
    return lobbyParticipantCount_;
}

// The flag is compared and written without infoMutex_, unlike the texts, so this has to stay on
// the GUI thread. The same holds for SetRoomLocked.
void StreamRoom::SetRoomPublic(bool isPublic)
{
    if (roomInfo_.isPublic != isPublic) {
        roomInfo_.isPublic = isPublic;
        Q_EMIT IsRoomPublicChanged();
    }
}

void StreamRoom::SetRoomLocked(bool locked)
{
    if (roomInfo_.isLocked != locked) {
        roomInfo_.isLocked = locked;
        Q_EMIT IsRoomLockedChanged();
    }
}

bool StreamRoom::IsRoomMFA() const
{
    // The local copy keeps this access object alive for the call even if SetRoomAccess puts
    // another in its place.
    const auto access = roomAccess_;
    return access->IsRoomMfaRequired();
}

// Room audio.

void StreamRoom::SetRoomAudioDisabled(bool disabled)
{
    if (roomAudioDisabled_ != disabled) {
        roomAudioDisabled_ = disabled;
        Q_EMIT IsRoomAudioDisabledChanged();
    }
}

void StreamRoom::SetRoomVideoDisabled(bool disabled)
{
    if (roomVideoDisabled_ != disabled) {
        roomVideoDisabled_ = disabled;
        Q_EMIT IsRoomVideoDisabledChanged();
    }
}

// The value is kept as given, with no clamping. The comparison is exact, so the smallest step of a
// slider sends the signal, while setting 0.5 over 0.5 does not.
void StreamRoom::SetRoomParticipantAudioPlaybackVolume(float volume)
{
    if (participantPlaybackVolume_ != volume) {
        participantPlaybackVolume_ = volume;
        Q_EMIT RoomParticipantAudioPlaybackVolumeChanged();
    }
}

void StreamRoom::SetRoomStreamAudioPlaybackVolume(float volume)
{
    if (streamPlaybackVolume_ != volume) {
        streamPlaybackVolume_ = volume;
        Q_EMIT RoomStreamAudioPlaybackVolumeChanged();
    }
}

void StreamRoom::SetRoomAudioPlaybackMuted(bool muted)
{
    if (roomAudioPlaybackMuted_ != muted) {
        roomAudioPlaybackMuted_ = muted;
        Q_EMIT IsRoomAudioPlaybackMutedChanged();
    }
}

bool StreamRoom::HasAudioPlaybackDevice() const
{
    return Halvoren::Stream::AudioPlaybackDeviceManager::Instance()->HasSelectedDevice();
}

void StreamRoom::SetNoiseSuppression(Halvoren::NoiseSuppressionLevel level)
{
    // Stored before the look-up, so the choice is kept even when the local stream is not in the
    // list yet.
    noiseSuppression_ = level;
    if (const auto stream = GetLocalParticipantStream()) {
        stream->SetNoiseSuppression(level);
    }
}

void StreamRoom::SetPushToTalkKey(const std::string& key)
{
    // The room keeps no copy of the key: without a handler the call has no effect.
    if (pushToTalkHandler_) {
        pushToTalkHandler_->SetPushToTalkKey(key);
    }
}
