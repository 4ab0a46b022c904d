#include "backend/model/ChatMessageEntity.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

namespace {

// The keys of one of the two forms of a message.
struct MessageKeys {
    const char* profileId;
    const char* sessionId;
    const char* sessionTime;
    const char* createdAt;
    const char* updatedAt;
    const char* deletedAt;
};

constexpr MessageKeys kRestKeys{"profile_id", "session_id", "session_time", "created_at", "updated_at", "deleted_at"};
constexpr MessageKeys kEventKeys{"profileId", "sessionId", "sessionTime", "createdAt", "updatedAt", "deletedAt"};

// The members both forms share; nothing when the ID or the author's profile ID is empty.
std::optional<ChatMessageEntity> ReadMessage(const QJsonObject& object, const MessageKeys& keys)
{
    if (object.isEmpty()) {
        return std::nullopt;
    }
    ChatMessageEntity message;
    message.id = Json::String(object, "id");
    message.profileId = Json::String(object, keys.profileId);
    if (message.id.empty() || message.profileId.empty()) {
        return std::nullopt;
    }
    message.content = Json::String(object, "content");
    message.createdAt = Json::LocalDateTime(object, keys.createdAt);
    message.updatedAt = Json::LocalDateTime(object, keys.updatedAt);
    message.deletedAt = Json::LocalDateTime(object, keys.deletedAt);
    message.sessionId = Json::String(object, keys.sessionId);
    message.sessionTime = Json::Int32(object, keys.sessionTime);
    return message;
}

} // namespace

std::optional<ChatMessageEntity> ChatMessageEntity::Create(const QJsonObject& object)
{
    auto message = ReadMessage(object, kRestKeys);
    const QJsonValue profile = Json::Value(object, "profile");
    if (!message || !profile.isObject()) {
        return std::nullopt;
    }
    message->profileDisplayName = Json::String(profile.toObject(), "display_name");
    return message;
}

std::optional<ChatMessageEntity> ChatMessageEntity::CreateFromEvent(const QJsonObject& object)
{
    auto message = ReadMessage(object, kEventKeys);
    if (!message) {
        return std::nullopt;
    }
    message->profileDisplayName = Json::String(object, "profileDisplayName");
    if (message->profileDisplayName.empty()) {
        return std::nullopt;
    }
    return message;
}

} // namespace Halvoren::Backend
