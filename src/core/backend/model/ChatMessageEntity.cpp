#include "backend/model/ChatMessageEntity.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<ChatMessageEntity> ChatMessageEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    ChatMessageEntity message;
    message.id = Json::String(object, "id");
    if (message.id.empty()) {
        return std::nullopt;
    }
    message.profileId = Json::String(object, "profile_id");
    if (message.profileId.empty()) {
        return std::nullopt;
    }
    const QJsonValue profile = Json::Value(object, "profile");
    if (!profile.isObject()) {
        return std::nullopt;
    }
    message.profileDisplayName = Json::String(profile.toObject(), "display_name");
    message.content = Json::String(object, "content");
    message.createdAt = Json::LocalDateTime(object, "created_at");
    message.updatedAt = Json::LocalDateTime(object, "updated_at");
    message.deletedAt = Json::LocalDateTime(object, "deleted_at");
    message.sessionId = Json::String(object, "session_id");
    message.sessionTime = Json::Int32(object, "session_time");
    return message;
}

std::optional<ChatMessageEntity> ChatMessageEntity::CreateFromEvent(const QJsonObject& object)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    ChatMessageEntity message;
    message.id = Json::String(object, "id");
    if (message.id.empty()) {
        return std::nullopt;
    }
    message.profileId = Json::String(object, "profileId");
    if (message.profileId.empty()) {
        return std::nullopt;
    }
    message.profileDisplayName = Json::String(object, "profileDisplayName");
    if (message.profileDisplayName.empty()) {
        return std::nullopt;
    }
    message.content = Json::String(object, "content");
    message.createdAt = Json::LocalDateTime(object, "createdAt");
    message.updatedAt = Json::LocalDateTime(object, "updatedAt");
    message.deletedAt = Json::LocalDateTime(object, "deletedAt");
    message.sessionId = Json::String(object, "sessionId");
    message.sessionTime = Json::Int32(object, "sessionTime");
    return message;
}

} // namespace Halvoren::Backend
