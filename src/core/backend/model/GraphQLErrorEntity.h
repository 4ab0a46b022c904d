#pragma once

#include <optional>
#include <string>

class QJsonObject;

namespace Halvoren::Backend {

// The first error of a GraphQL-style "errors" list (or single object), as the login answer sends it.
struct GraphQLErrorEntity {
    std::string message;
    std::string errcode;

    static std::optional<GraphQLErrorEntity> Create(const QJsonObject& root);

    bool operator==(const GraphQLErrorEntity&) const = default;
};

} // namespace Halvoren::Backend
