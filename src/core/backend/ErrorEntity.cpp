/*
 * Builds an error value from a JSON object, letting through only the internal codes it knows.
 */
#include "backend/ErrorEntity.h"

#include <QJsonObject>
#include <QJsonValue>

#include "backend/model/EntityReading.h"

namespace Halvoren::Backend {

std::optional<ErrorEntity> ErrorEntity::Create(const QJsonObject& object)
{
    if (object.isEmpty())
        return std::nullopt;
    ErrorEntity error;
    error.code = Json::String(object, "code");
    error.message = Json::String(object, "message");
    const int internalCode = Json::Int32(object, "internalCode");
    // An unlisted code such as 4000 leaves the default 0, while a 0 with exactly this Axios 401
    // message is stored as 5001.
    if (internalCode == 5001 || internalCode == 5004 || internalCode == 5005)
        error.internalCode = internalCode;
    else if (internalCode == 0 && error.message == "AxiosError: Request failed with status code 401")
        error.internalCode = 5001;
    return error;
}

} // namespace Halvoren::Backend
