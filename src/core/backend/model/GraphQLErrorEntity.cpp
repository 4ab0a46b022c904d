#include "backend/model/GraphQLErrorEntity.h"

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<GraphQLErrorEntity> GraphQLErrorEntity::Create(const QJsonObject& root)
{
    const QJsonValue errors = Json::Value(root, "errors");
    std::optional<QJsonObject> first;
    if (errors.isArray()) {
        for (const QJsonValue& element : errors.toArray()) {
            if (element.isObject()) {
                first = element.toObject();
                break;
            }
        }
    } else if (errors.isObject()) {
        first = errors.toObject();
    }
    if (!first) {
        return std::nullopt;
    }
    return GraphQLErrorEntity{Json::String(*first, "message"), Json::String(*first, "errcode")};
}

} // namespace Halvoren::Backend
