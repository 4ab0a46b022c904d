#include "backend/model/EntityReading.h"

namespace Halvoren::Backend::Json {

QDateTime LocalDateTime(const QJsonObject& object, const char* key)
{
    return QDateTime::fromString(QtString(object, key), Qt::ISODateWithMs).toLocalTime();
}

} // namespace Halvoren::Backend::Json
