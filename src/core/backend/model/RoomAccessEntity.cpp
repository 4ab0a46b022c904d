#include "backend/model/RoomAccessEntity.h"

#include <array>

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

namespace {

using BackendFeature = RoomAccessEntity::BackendFeature;

constexpr std::array<const char*, 27> kFeatureKeys = {
    "ALLOW_REQUIRED_ROOM_MFA",
    "ALLOW_PUBLIC_ROOMS",
    "ALLOW_ROOM_VIEW_ONLY",
    "ALLOW_ROOM_DO_NOT_DISTURB",
    "ALLOW_WATERMARK",
    "ALLOW_FORENSIC_WATERMARKING",
    "ALLOW_RECORDING",
    "ALLOW_NEW_RECORDINGS",
    "ALLOW_RECORDING_DL",
    "ALLOW_PARALLEL_STREAMS",
    "ALLOW_SCREENSHARE_2K",
    "ALLOW_SCREENSHARE_4K",
    "ALLOW_OVL_AVID",
    "ALLOW_OVL_PREMIERE_PRO",
    "ALLOW_INTEGRATION_BOX",
    "ALLOW_APP_SHARE_BOX_HUBS",
    "ALLOW_APP_SHARE_DISGUISE_CLOUD",
    "ALLOW_APP_SHARE_FLOW_PRODUCTION_TRACKING",
    "ALLOW_APP_SHARE_FRAMEIO_REVIEW",
    "ALLOW_APP_SHARE_IKONIC",
    "ALLOW_APP_SHARE_MEDIASILO",
    "ALLOW_APP_SHARE_SYNCSKETCH",
    "ALLOW_ROOM_NOTES",
    "ALLOW_ROOM_NOTES_DL",
    "ALLOW_ROOM_CHAT",
    "ALLOW_ROOM_CHAT_DL",
    "ALLOW_ROOM_DRAW_TOOL",
};

// A feature is on only when its object carries "value" as the exact string "true".
std::set<BackendFeature> ParseFeatures(const QJsonObject& object)
{
    std::set<BackendFeature> features;
    for (std::size_t index = 0; index < kFeatureKeys.size(); ++index) {
        const QJsonValue value = Json::Object(object, kFeatureKeys[index]).value(QLatin1String("value"));
        if (value.isString() && value.toString() == QLatin1String("true")) {
            features.insert(static_cast<BackendFeature>(index + 1));
        }
    }
    return features;
}

RoomAccessEntity::RoomState ParseRoomState(const QJsonObject& object)
{
    return {Json::Bool(object, "isMFAProtected"), Json::Bool(object, "isDndActive"),
            Json::Bool(object, "isViewOnlyMode"), Json::Bool(object, "isSuites")};
}

RoomAccessEntity::MinimalUser ParseMinimalUser(const QJsonObject& object)
{
    return {Json::Bool(object, "canJoinRoom"), Json::Bool(object, "hasAccess"), Json::Bool(object, "hasMFASetUp"),
            Json::Bool(object, "isMFAValid"), Json::Bool(object, "didUserSignInWithSSO")};
}

RoomAccessEntity::MinimalRoom ParseMinimalRoom(const QJsonObject& object)
{
    return {Json::String(object, "id"), Json::String(object, "roomHash"), Json::OptionalString(object, "displayName"),
            Json::Bool(object, "isPublic"), ParseRoomState(Json::Object(object, "roomState"))};
}

RoomAccessEntity::FullRoom ParseFullRoom(const QJsonObject& object)
{
    RoomAccessEntity::FullRoom room;
    room.id = Json::String(object, "id");
    room.roomHash = Json::String(object, "hash");
    room.displayName = Json::String(object, "displayName");
    room.isPublic = Json::Bool(object, "isPublic");
    room.roomState = ParseRoomState(Json::Object(object, "roomState"));
    room.creatorId = Json::String(object, "creatorId");
    room.createdAt = Json::String(object, "createdAt");
    room.updatedAt = Json::String(object, "updatedAt");
    room.deletedAt = Json::OptionalString(object, "deletedAt");
    room.organizationId = Json::String(object, "organizationId");
    room.serverAffinity = Json::OptionalString(object, "serverAffinity");
    room.serverRegion = Json::OptionalString(object, "serverRegion");
    room.isActive = Json::Bool(object, "isActive");
    room.isServerOnPrem = Json::Bool(object, "isServerOnPrem");
    const QJsonObject creator = Json::Object(object, "creator");
    room.creator = {Json::String(creator, "id"), Json::String(creator, "displayName")};
    const QJsonValue participants = Json::Value(object, "participants");
    if (participants.isArray()) {
        room.participants.emplace();
        for (const QJsonValue& element : participants.toArray()) {
            const QJsonObject participant = element.toObject();
            room.participants->push_back({Json::String(participant, "id"), Json::String(participant, "profileId"),
                                          Json::String(participant, "roomId"), Json::String(participant, "joinedAt"),
                                          Json::OptionalString(participant, "leftAt")});
        }
    }
    room.roomFeatures = ParseFeatures(Json::Object(object, "roomFeatures"));
    return room;
}

} // namespace

QString FeatureToPayloadKey(RoomAccessEntity::BackendFeature feature)
{
    const auto value = static_cast<std::int32_t>(feature);
    if (value < 1 || value > static_cast<std::int32_t>(kFeatureKeys.size())) {
        return QStringLiteral("unknown");
    }
    return QLatin1String(kFeatureKeys[static_cast<std::size_t>(value - 1)]);
}

std::optional<RoomAccessEntity> RoomAccessEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue room = Json::Value(object, "room");
    if (!room.isObject()) {
        return std::nullopt;
    }
    RoomAccessEntity access;
    if (!object.contains(QLatin1String("user"))) {
        access.accessKind = AccessKind::Anonymous;
        access.minimalRoom = ParseMinimalRoom(room.toObject());
        return access;
    }
    const QJsonValue user = Json::Value(object, "user");
    if (!user.isObject()) {
        return std::nullopt;
    }
    const QJsonObject userObject = user.toObject();
    if (!userObject.contains(QLatin1String("permissions"))) {
        access.accessKind = AccessKind::Minimal;
        access.minimalRoom = ParseMinimalRoom(room.toObject());
        access.minimalUser = ParseMinimalUser(userObject);
        return access;
    }
    access.accessKind = AccessKind::Full;
    access.fullRoom = ParseFullRoom(room.toObject());
    FullUser fullUser;
    static_cast<MinimalUser&>(fullUser) = ParseMinimalUser(userObject);
    fullUser.canPublish = Json::Bool(userObject, "canPublish");
    // The rights of this very room, and those granted for every room.
    const auto permissions = PermissionsEntity::Create(Json::Object(userObject, "permissions"));
    fullUser.permissions = permissions->PermissionsForRoom(access.fullRoom->id);
    access.fullUser = std::move(fullUser);
    return access;
}

std::optional<RoomAccessEntity::FeaturesResponse> RoomAccessEntity::FeaturesResponse::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    return FeaturesResponse{ParseFeatures(object)};
}

std::optional<RoomMinimalAccessEntity> RoomMinimalAccessEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty() || !object.contains(QLatin1String("id")) || !object.contains(QLatin1String("hash"))) {
        return std::nullopt;
    }
    return RoomMinimalAccessEntity{Json::String(object, "id"), Json::String(object, "display_name"),
                                   Json::String(object, "hash"), Json::Bool(object, "is_public"),
                                   Json::Bool(object, "room_lock")};
}

} // namespace Halvoren::Backend
