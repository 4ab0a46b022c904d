#pragma once

#include <optional>
#include <string>

class QJsonObject;

namespace Halvoren::Backend {

// The service's error object ("errors" of a reply).
struct ErrorEntity {
    std::string code;
    std::string message;
    // Only 5001 (authorisation refused), 5004 and 5005 are kept; everything else reads as 0.
    int internalCode = 0;

    static std::optional<ErrorEntity> Create(const QJsonObject& object);
};

} // namespace Halvoren::Backend
