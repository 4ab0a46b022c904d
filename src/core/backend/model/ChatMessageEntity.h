#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDateTime>

class QJsonObject;

namespace Halvoren::Backend {

// One chat message of a room, from the chat endpoints (snake_case, author under "profile") or from a
// chat event of the moderation channel (camelCase, flat author name). Times are local.
struct ChatMessageEntity {
    std::string id;
    std::string profileId;
    std::string profileDisplayName;
    std::string sessionId;
    std::int32_t sessionTime = 0;
    std::string content;
    QDateTime createdAt;
    QDateTime updatedAt;
    QDateTime deletedAt;

    static std::optional<ChatMessageEntity> Create(const QJsonObject& object);
    static std::optional<ChatMessageEntity> CreateFromEvent(const QJsonObject& object);

    bool operator==(const ChatMessageEntity&) const = default;
};

} // namespace Halvoren::Backend
