#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QObject>

#include "backend/model/RoomAccessEntity.h"
#include "modules/Room/RoomAccess.h"
#include "modules/Room/RoomTypes.h"

// What is known of the room and of the user in it: the room's information as the service gives it
// (access, name, link, lock...), the session's options and mode, the user's identity and the local
// participant's stream ID derived from it. Owned by the room model, which hands it to the panels that
// show or follow it.
//
// Threads: set on the GUI thread; the identity and information texts, the lobby count and the local
// stream ID are read from any thread under infoMutex_. Its signals are emitted without the lock.
class RoomInformation : public QObject {
    Q_OBJECT
public:
    RoomInformation();
    ~RoomInformation() override;

    // Room access and information. The service's answer to the room access request: true when it gave
    // the full access (on which the room's mode depends); throws when the answer is incomplete or
    // the user is not logged in.
    bool ApplyAccessResponse(const Halvoren::Backend::RoomAccessEntity& response);
    void SetRoomAccess(std::shared_ptr<RoomAccess> access);
    std::shared_ptr<RoomAccess> GetRoomAccess() const { return roomAccess_; }
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::MinimalRoom& room);
    void SetRoomInformation(const Halvoren::Backend::RoomAccessEntity::FullRoom& room);
    // The session's end: the room's texts and flags go, the identity stays.
    void ClearRoomInformation();

    // The session's options; a change of mode is announced.
    RoomOptions GetRoomOptions() const { return roomOptions_; }
    RoomMode GetRoomMode() const { return roomOptions_.mode; }
    void SetRoomOptions(const RoomOptions& options);
    void SetRoomMode(RoomMode mode);

    // Identity.
    void SetUserID(const std::string& id);
    void SetUserDisplayName(const std::string& name);
    void SetUserEmail(const std::string& email);
    void SetUserAuthType(const std::string& type);
    std::string GetUserID() const;
    std::string GetUserDisplayName() const;
    std::string GetUserEmail() const;
    std::string GetUserAuthType() const;
    // The local participant's camera stream, named after the user (a recording agent's in a recording).
    std::string GetLocalParticipantStreamID() const;

    // Room properties.
    std::string GetRoomID() const;
    // Stores the ID; true when it changed (RoomIdChanged is emitted).
    bool SetRoomID(const std::string& id);
    // Stores the ID without announcing it: a presenter room's, known from its start.
    void StoreRoomID(const std::string& id);
    std::string GetRoomHash() const;
    void SetRoomHash(const std::string& hash);
    void SetRoomName(const std::string& name);
    std::string GetRoomName() const;
    void SetRoomOwner(const std::string& owner);
    std::string GetRoomOwner() const;
    void SetRoomLink(const std::string& link);
    std::string GetRoomLink() const;
    void SetOrganizationID(const std::string& id);
    std::string GetOrganizationID() const;
    void SetLobbyParticipantCount(int count);
    int GetLobbyParticipantCount() const;
    void SetRoomPublic(bool isPublic);
    bool IsRoomPublic() const { return roomInfo_.isPublic; }
    void SetRoomLocked(bool locked);
    bool IsRoomLocked() const { return roomInfo_.isLocked; }
    bool IsRoomMFA() const;

Q_SIGNALS:
    void UserIdChanged();
    void UserAuthTypeChanged();
    void UserDisplayNameChanged();
    void UserEmailChanged();
    void RoomIdChanged();
    void RoomNameChanged(const std::string& oldName, const std::string& newName);
    void RoomOwnerChanged(const std::string& oldName, const std::string& newName);
    void RoomLinkChanged();
    void RoomModeChanged();
    void RoomAccessChanged();
    void IsRoomMFAChanged();
    void IsRoomLockedChanged();
    void IsRoomPublicChanged();
    void LobbyParticipantCountChanged();

private:
    // Copies a text of the room information under infoMutex_.
    std::string ReadInfo(const std::string RoomInfo::*field) const;
    // Stores a text under infoMutex_; the previous value when it changed.
    std::optional<std::string> WriteInfo(std::string RoomInfo::*field, const std::string& value);
    bool SetIdentity(std::string RoomInformation::*member, const std::string& value);

    mutable std::mutex infoMutex_;
    RoomInfo roomInfo_;
    RoomOptions roomOptions_;
    std::shared_ptr<RoomAccess> roomAccess_ = std::make_shared<RoomAccess>();
    std::string userID_;
    std::string userDisplayName_;
    std::string userEmail_;
    std::string userAuthType_;
    int lobbyParticipantCount_ = 0;
    std::string localParticipantStreamID_;
};
