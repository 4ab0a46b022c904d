#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "backend/ErrorEntity.h"
#include "backend/Exception.h"
#include "backend/transport/Response.h"
#include "config/UntrustedJson.h"

// Readers of the service's reply envelope: "data" (with "meta" for paged results) on success,
// "errors" on failure. Only status 200 is success. They keep no state and throw
// Halvoren::Backend::Exception; endpoint calls run them as synchronous continuations.
namespace Halvoren::Backend {

inline QJsonObject ParseEnvelope(const HTTP::Response& response)
{
    // An empty body, invalid JSON or a top-level array or value all read as an empty envelope, and so
    // does a body over the size or depth limit.
    const auto document = UntrustedJson::ParseDocument(response.body, UntrustedJson::kServiceReply, "BackendAPI",
                                                       "Service reply");
    return document ? document->object() : QJsonObject();
}

template <typename Entity>
std::optional<Entity> ParseData(const QJsonObject& root)
{
    const QJsonValue data = root.value("data");
    if (!data.isObject())
        return std::nullopt;
    return Entity::Create(data.toObject());
}

template <typename Entity>
std::optional<std::vector<Entity>> ParseArrayData(const QJsonObject& root)
{
    const QJsonValue data = root.value("data");
    if (!data.isArray())
        return std::nullopt;
    std::vector<Entity> entities;
    for (const QJsonValue& element : data.toArray()) {
        if (auto entity = Entity::Create(element.toObject()))
            entities.push_back(std::move(*entity));
    }
    return entities;
}

template <typename Entity>
std::optional<Entity> ParseValueData(const QJsonObject& root)
{
    if (!root.contains("data"))
        return std::nullopt;
    return Entity::Create(root);
}

template <typename Meta>
std::optional<Meta> ParseMeta(const QJsonObject& root)
{
    const QJsonValue meta = root.value("meta");
    if (!meta.isObject())
        return std::nullopt;
    return Meta::Create(meta.toObject());
}

template <typename Error>
std::optional<Error> ParseError(const QJsonObject& root)
{
    if (!root.contains("errors"))
        return std::nullopt;
    return Error::Create(root.value("errors").toObject());
}

// Failure of a reply that is not a success: the service's error object, or unknown content.
template <typename Error>
[[noreturn]] void ThrowResponseError(const HTTP::Response& response, const QJsonObject& root)
{
    if (auto error = ParseError<Error>(root))
        throw Exception(response, *error);
    throw Exception::UnknownContentError(response);
}

template <typename Entity, typename Error = ErrorEntity>
Entity Parse(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    if (auto entity = ParseData<Entity>(root))
        return std::move(*entity);
    throw Exception::UnknownContentError(response);
}

template <typename Entity, typename Meta, typename Error>
std::pair<Entity, Meta> Parse(const HTTP::Response& response)
{
    // The paged single entities are the asset library's folder pages, whose status 500 says that the
    // integration's account can no longer be used: it fails as the unauthorised internal error, which
    // the integration service reacts to, whatever the body says.
    if (response.status == HTTP::InternalServerError) {
        Error error;
        error.internalCode = Exception::kUnauthorizedInternalError;
        throw Exception(response, error);
    }
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    auto entity = ParseData<Entity>(root);
    auto meta = ParseMeta<Meta>(root);
    if (!entity || !meta)
        throw Exception::UnknownContentError(response);
    return {std::move(*entity), std::move(*meta)};
}

template <typename Entity, typename Error = ErrorEntity>
std::vector<Entity> ParseArray(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    if (auto entities = ParseArrayData<Entity>(root))
        return std::move(*entities);
    throw Exception::UnknownContentError(response);
}

template <typename Entity, typename Meta, typename Error>
std::pair<std::vector<Entity>, Meta> ParseArray(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    auto entities = ParseArrayData<Entity>(root);
    auto meta = ParseMeta<Meta>(root);
    if (!entities || !meta)
        throw Exception::UnknownContentError(response);
    return {std::move(*entities), std::move(*meta)};
}

template <typename Entity, typename Error = ErrorEntity>
Entity ParseValue(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    if (auto entity = ParseValueData<Entity>(root))
        return std::move(*entity);
    throw Exception::UnknownContentError(response);
}

template <typename Entity, typename Error = ErrorEntity>
std::optional<Entity> ParseOptional(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    if (response.status != HTTP::OK)
        ThrowResponseError<Error>(response, root);
    return ParseData<Entity>(root);
}

template <typename Error = ErrorEntity>
void Validate(const HTTP::Response& response)
{
    const QJsonObject root = ParseEnvelope(response);
    // An error object fails the reply even under status 200.
    if (auto error = ParseError<Error>(root))
        throw Exception(response, *error);
    if (response.status != HTTP::OK)
        throw Exception::UnknownContentError(response);
}

} // namespace Halvoren::Backend

namespace Halvoren {

// The text of a JSON string under the key (an empty one counts); nothing for any other value.
std::optional<std::string> ParseOptionalString(const QJsonObject& object, const QString& key);

} // namespace Halvoren
