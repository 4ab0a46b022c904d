/*
 * Turns the service's JSON about rooms, room invites and media participants into plain value
 * records. Each Create reads one object and returns either a filled record or nullopt, so callers
 * must test the result before using it. Most refuse only an empty object and keep whatever the
 * Json helpers return for a missing field; connection info, media participants and generated
 * invites also require the fields they cannot do without. The factories share no state and may run
 * in any order.
 */
#include "backend/model/RoomEntities.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<DashboardRoomEntity> DashboardRoomEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    DashboardRoomEntity room;
    room.id = Json::String(object, "id");
    room.displayName = Json::String(object, "display_name");
    room.hash = Json::String(object, "hash");
    room.creatorId = Json::String(object, "creator_id");
    // The creator arrives as a nested object; only its name is kept, flattened into the room
    // beside creatorId.
    room.creatorDisplayName = Json::String(Json::Object(object, "creator"), "display_name");
    room.createdAt = Json::String(object, "created_at");
    room.updatedAt = Json::String(object, "updated_at");
    room.deletedAt = Json::String(object, "deleted_at");
    room.organizationId = Json::String(object, "organization_id");
    room.revenueType = Json::String(object, "revenue_type");
    room.revenueRate = Json::String(object, "revenue_rate");
    // The count is kept as text: "12" stays "12", while a missing value or one of another JSON
    // type becomes "0", the same as the field's default.
    room.participantCount = Json::Value(object, "participant_count").toString(QStringLiteral("0")).toStdString();
    room.joinedAt = Json::String(object, "joined_at");
    room.isPublic = Json::Bool(object, "is_public");
    room.isSuites = Json::Bool(object, "is_suites");
    room.isActive = Json::Bool(object, "is_active");
    room.useNewManager = Json::Bool(object, "use_new_manager");
    room.roomLock = Json::Bool(object, "room_lock");
    room.isServerOnPrem = Json::Bool(object, "is_server_on_prem");
    return room;
}

std::optional<RoomEntity> RoomEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // Filled by position, so the order here must match the field order in the header; swapping the
    // two strings would still compile.
    return RoomEntity{Json::String(object, "display_name"), Json::String(object, "organization_id"),
                      Json::Bool(object, "is_public")};
}

std::optional<RoomConnectionInfoEntity> RoomConnectionInfoEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    RoomConnectionInfoEntity info;
    const QJsonValue onPrem = Json::Value(object, "isOnPrem");
    // Only a real boolean is taken. Otherwise isOnPrem stays unset, so "not told" remains distinct
    // from false.
    if (onPrem.isBool()) {
        info.isOnPrem = onPrem.toBool();
    }
    const QJsonValue signalingUrl = Json::Value(object, "signalingUrl");
    // The older key is read only when "signalingUrl" is not a string. An empty "signalingUrl" is
    // still a string, so it is chosen and the record is then refused below.
    info.signalingUrl = signalingUrl.isString() ? signalingUrl.toString().toStdString()
                                                : Json::String(object, "webrtcWSUrl");
    if (info.signalingUrl.empty()) {
        return std::nullopt;
    }
    return info;
}

std::optional<MediaParticipantEntity> MediaParticipantEntity::Create(const QJsonObject& object)
{
    MediaParticipantEntity participant{Json::String(object, "participantId"), Json::String(object, "profileId"),
                                       Json::String(object, "displayName"), Json::String(object, "claim")};
    // This also covers an empty object, so there is no separate test for one. A missing display
    // name is tolerated; the other three fields are required.
    if (participant.participantId.empty() || participant.profileId.empty() || participant.claim.empty()) {
        return std::nullopt;
    }
    return participant;
}

namespace {

// Reads one role's invites. A missing or mistyped list converts to an empty array, so the result
// then has empty lists and the caller sees no failure.
RoomInviteEntity::RoomInvites ReadInvites(const QJsonObject& object)
{
    RoomInviteEntity::RoomInvites invites;
    for (const QJsonValue& user : Json::Value(object, "users").toArray()) {
        invites.users.append(Json::QtString(user.toObject(), "email"));
    }
    for (const QJsonValue& group : Json::Value(object, "accountGroups").toArray()) {
        const QJsonObject entry = group.toObject();
        invites.accountGroups.append({Json::QtString(entry, "id"), Json::QtString(entry, "name")});
    }
    return invites;
}

} // namespace

std::optional<RoomInviteEntity> RoomInviteEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    RoomInviteEntity invites;
    // Both roles share one reader and one shape. If only "viewers" is sent, the record is still
    // returned, with empty contributors.
    invites.viewers = ReadInvites(Json::Object(object, "viewers"));
    invites.contributors = ReadInvites(Json::Object(object, "contributors"));
    return invites;
}

QString RoomInviteEntity::RoleToPayloadKey(InviteRole role)
{
    // There is no default label, so compilers that check enum switches can point out a role added
    // later; the return after the switch serves values outside the enum.
    switch (role) {
    case InviteRole::Contributor:
        return QStringLiteral("room_basic_access");
    case InviteRole::Viewer:
        return QStringLiteral("room_viewer");
    }
    return QStringLiteral("unknown");
}

std::optional<SpecialInviteExpirationTimeEntity> SpecialInviteExpirationTimeEntity::Create(const QJsonObject& reply)
{
    if (reply.isEmpty()) {
        return std::nullopt;
    }
    // Only an empty reply is refused: one with other keys but no "data" still gives a record.
    return SpecialInviteExpirationTimeEntity{Json::Int32(reply, "data")};
}

std::optional<GeneratedSpecialInviteEntity> GeneratedSpecialInviteEntity::Create(const QJsonObject& reply)
{
    // Here "data" is the code itself, not an object, and the type test also turns away an empty
    // reply.
    const QJsonValue data = Json::Value(reply, "data");
    if (!data.isString()) {
        return std::nullopt;
    }
    return GeneratedSpecialInviteEntity{data.toString().toStdString()};
}

std::optional<ValidatedSpecialInviteEntity> ValidatedSpecialInviteEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // A returned record does not mean the invite can be used: any non-empty object yields one, so
    // callers must look at valid and isUsed.
    return ValidatedSpecialInviteEntity{Json::Bool(object, "isUsed"), Json::String(object, "roomId"),
                                        Json::Bool(object, "valid")};
}

std::optional<AcceptedSpecialInviteEntity> AcceptedSpecialInviteEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // This reply uses snake-case keys ("room_id"), unlike the camel-case "roomId" of the
    // validation reply above.
    AcceptedSpecialInviteEntity invite;
    invite.id = Json::String(object, "id");
    invite.profileId = Json::String(object, "profile_id");
    invite.isNewUser = Json::Bool(object, "is_new_user");
    invite.isAccepted = Json::Bool(object, "is_accepted");
    invite.roomId = Json::String(object, "room_id");
    invite.roomHash = Json::String(object, "room_hash");
    invite.isTemporary = Json::Bool(object, "is_temporary");
    invite.token = Json::String(object, "token");
    invite.email = Json::String(object, "email");
    invite.expirationTime = Json::String(object, "expiration_time");
    invite.createdAt = Json::String(object, "created_at");
    return invite;
}

std::optional<VerifiedRoomMFAEntity> VerifiedRoomMFAEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    // As with validated invites, having a record is not the answer; isVerified is.
    return VerifiedRoomMFAEntity{Json::Bool(object, "isVerified"), Json::String(object, "roomId")};
}

} // namespace Halvoren::Backend
