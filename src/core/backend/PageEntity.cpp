/*
 * Reads the three paging numbers out of a reply's "meta", and gives no value at all when
 * "pageInfo" does not come back as a JSON object.
 */
#include "backend/PageEntity.h"

#include <QJsonObject>
#include <QJsonValue>

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<PageEntity> PageEntity::Create(const QJsonObject& meta)
{
    const QJsonValue pageInfo = Json::Value(meta, "pageInfo");
    if (!pageInfo.isObject())
        return std::nullopt;
    const QJsonObject info = pageInfo.toObject();
    return PageEntity{Json::Int32(info, "total"), Json::Int32(info, "page"), Json::Int32(info, "pageSize")};
}

} // namespace Halvoren::Backend
