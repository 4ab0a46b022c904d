#pragma once

#include <string>

#include <QFuture>
#include <QList>
#include <QVariant>

#include "backend/BackendRequests.h"
#include "backend/model/RoomEntities.h"

namespace Halvoren::Backend {

// Single-use room links (the host generates and activates, the invitee validates and accepts),
// room invitations by e-mail, and set-top devices attached to a room without joining it.
class InviteEndpoints : protected virtual BackendRequests {
public:
    QFuture<SpecialInviteExpirationTimeEntity> GetSpecialInviteExpiration(const std::string& roomId);
    QFuture<GeneratedSpecialInviteEntity> GenerateSpecialInvite(const std::string& roomId);
    QFuture<void> ActivateSpecialInvite(const std::string& roomId, const std::string& code);
    QFuture<ValidatedSpecialInviteEntity> ValidateSpecialInvite(const std::string& roomId, const std::string& code);
    // The first record the service accepted.
    QFuture<AcceptedSpecialInviteEntity> AcceptSpecialInvite(const std::string& roomId, const std::string& code);

    QFuture<RoomInviteEntity> InvitesByRoomId(const std::string& roomId);
    QFuture<void> CreateRoomInvite(const std::string& roomId, QList<QVariant> emails, RoomInviteEntity::InviteRole role);
    QFuture<void> DeleteRoomInvite(const std::string& roomId, const std::string& email,
                                   RoomInviteEntity::InviteRole role);
    QFuture<void> AttachDevice(const std::string& roomId, const std::string& code, bool reusable);

protected:
    InviteEndpoints() = default;
    ~InviteEndpoints() = default;
};

} // namespace Halvoren::Backend
