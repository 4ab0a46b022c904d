#include "backend/ResponseParser.h"

namespace Halvoren {

std::optional<std::string> ParseOptionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString().toStdString();
}

} // namespace Halvoren
