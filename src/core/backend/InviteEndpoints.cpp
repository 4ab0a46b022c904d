// Single-use room links, invitations by e-mail, and set-top devices attached from the dashboard.
#include <QJsonArray>

#include "backend/InviteEndpoints.h"
#include "backend/Endpoints.h"
#include "backend/ResponseParser.h"
#include "backend/transport/Client.h"

namespace Halvoren::Backend {

using Endpoints::Body;
using Endpoints::kSync;

namespace {

// The code goes back exactly as the service or the link gave it, an empty one included.
QByteArray SpecialInviteBody(const std::string& code)
{
    return Body(QJsonObject{{"specialInviteCode", QString::fromStdString(code)}});
}

// The room id is escaped, but the action goes in as it is, so it must be a plain path segment.
// Room r1 with "accept" gives rooms/r1/invites/special/accept.
std::string SpecialInvitePath(const std::string& roomId, const char* action)
{
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/invites/special/" + action;
}

std::string InvitesPath(const std::string& roomId)
{
    return "rooms/" + BackendRequests::EscapePathSegment(roomId) + "/invites";
}

} // namespace

QFuture<SpecialInviteExpirationTimeEntity> InviteEndpoints::GetSpecialInviteExpiration(const std::string& roomId)
{
    // The continuation runs only when the request's future has a result; an exception from the
    // request passes straight to the returned future.
    return httpClient_->Get(GetAdminApiUrl(SpecialInvitePath(roomId, "expiration")), {}, {})
        .then(kSync, ParseValue<SpecialInviteExpirationTimeEntity>);
}

QFuture<GeneratedSpecialInviteEntity> InviteEndpoints::GenerateSpecialInvite(const std::string& roomId)
{
    return httpClient_->Get(GetAdminApiUrl(SpecialInvitePath(roomId, "generate")), {}, {})
        .then(kSync, ParseValue<GeneratedSpecialInviteEntity>);
}

QFuture<void> InviteEndpoints::ActivateSpecialInvite(const std::string& roomId, const std::string& code)
{
    // The reply is only checked: the caller learns success or an exception, and no content.
    return httpClient_->Post(GetAdminApiUrl(SpecialInvitePath(roomId, "activate")), {}, SpecialInviteBody(code))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<ValidatedSpecialInviteEntity> InviteEndpoints::ValidateSpecialInvite(const std::string& roomId,
                                                                              const std::string& code)
{
    return httpClient_->Post(GetAdminApiUrl(SpecialInvitePath(roomId, "validateSpecial")), {}, SpecialInviteBody(code))
        .then(kSync, Parse<ValidatedSpecialInviteEntity>);
}

QFuture<AcceptedSpecialInviteEntity> InviteEndpoints::AcceptSpecialInvite(const std::string& roomId,
                                                                           const std::string& code)
{
    return httpClient_->Post(GetAdminApiUrl(SpecialInvitePath(roomId, "accept")), {}, SpecialInviteBody(code))
        .then(kSync, [](const HTTP::Response& response) {
            // This endpoint's reply is read as an array, unlike the single entity that
            // ValidateSpecialInvite() reads.
            auto records = ParseArray<AcceptedSpecialInviteEntity>(response);
            // front() on an empty container is undefined, so an empty array becomes an exception.
            // Thrown inside the continuation, it is stored in the returned future and does not
            // reach the caller directly.
            if (records.empty())
                throw Exception::UnknownContentError(response);
            // The container ends with this lambda, so its first record can be moved out; further
            // records are dropped.
            return std::move(records.front());
        });
}

QFuture<RoomInviteEntity> InviteEndpoints::InvitesByRoomId(const std::string& roomId)
{
    return httpClient_->Get(GetAdminApiUrl(InvitesPath(roomId)), {}, {}).then(kSync, Parse<RoomInviteEntity>);
}

QFuture<void> InviteEndpoints::CreateRoomInvite(const std::string& roomId, QList<QVariant> emails,
                                                  RoomInviteEntity::InviteRole role)
{
    // All addresses go in one request and share one role. An empty list is sent as an empty array.
    const QJsonObject body{{"emails", QJsonArray::fromVariantList(emails)},
                           {"role", RoomInviteEntity::RoleToPayloadKey(role)}};
    return httpClient_->Post(GetAdminApiUrl(InvitesPath(roomId)), {}, Body(body)).then(kSync, Validate<ErrorEntity>);
}

QFuture<void> InviteEndpoints::DeleteRoomInvite(const std::string& roomId, const std::string& email,
                                                  RoomInviteEntity::InviteRole role)
{
    // The address and role travel in the body of the DELETE, so the path names only the room and
    // not the invitation.
    const QJsonObject body{{"email", QString::fromStdString(email)}, {"role", RoomInviteEntity::RoleToPayloadKey(role)}};
    return httpClient_->Delete(GetAdminApiUrl(InvitesPath(roomId)), {}, {}, Body(body))
        .then(kSync, Validate<ErrorEntity>);
}

QFuture<void> InviteEndpoints::AttachDevice(const std::string& roomId, const std::string& code, bool reusable)
{
    const QJsonObject body{{"code", QString::fromStdString(code)}, {"reusable", reusable}};
    // Goes to the moderation API, while the other calls here use the admin API.
    // ModerationService::AttachDevice() sends the same two fields over its websocket and needs
    // that to be connected; this call does not.
    return httpClient_
        ->Post(GetModerationApiUrl("rooms/" + EscapePathSegment(roomId) + "/device/attach"), {}, Body(body))
        .then(kSync, Validate<ErrorEntity>);
}

} // namespace Halvoren::Backend
