#include "backend/model/EntityReading.h"

namespace Halvoren {

std::optional<std::string> ParseOptionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

namespace Backend::Json {

QDateTime LocalDateTime(const QJsonObject& object, const char* key)
{
    return QDateTime::fromString(QtString(object, key), Qt::ISODateWithMs).toLocalTime();
}

} // namespace Backend::Json
} // namespace Halvoren
