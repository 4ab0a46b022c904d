/*
 * Bridges a key lookup to the value reader; a missing key reaches it as an undefined value.
 */
#include "backend/ResponseParser.h"

#include "backend/model/EntityReading.h"

namespace Halvoren {

std::optional<std::string> ParseOptionalString(const QJsonObject& object, const QString& key)
{
    return Backend::Json::OptionalString(object.value(key));
}

} // namespace Halvoren
