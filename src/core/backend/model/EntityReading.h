#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace Halvoren {

// The reading rules shared by every entity record: a member that is absent, null or of another JSON
// type takes its default, and never makes a reader fail on its own.
namespace Backend::Json {

inline QJsonValue Value(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key));
}

inline std::string String(const QJsonObject& object, const char* key)
{
    return Value(object, key).toString().toStdString();
}

inline QString QtString(const QJsonObject& object, const char* key)
{
    return Value(object, key).toString();
}

// The text when the value is a JSON string (an empty string counts); nothing otherwise.
inline std::optional<std::string> OptionalString(const QJsonValue& value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

inline std::optional<std::string> OptionalString(const QJsonObject& object, const char* key)
{
    return OptionalString(Value(object, key));
}

// A whole number within the signed 32-bit range; fractions, strings and larger numbers give the default.
inline std::int32_t Int32(const QJsonObject& object, const char* key, std::int32_t defaultValue = 0)
{
    return Value(object, key).toInt(defaultValue);
}

inline double Double(const QJsonObject& object, const char* key)
{
    const QJsonValue value = Value(object, key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

inline bool Bool(const QJsonObject& object, const char* key)
{
    return Value(object, key).toBool(false);
}

// The object under key; anything else reads as an empty object.
inline QJsonObject Object(const QJsonObject& object, const char* key)
{
    return Value(object, key).toObject();
}

// ISO 8601 with optional milliseconds, as local time; invalid when absent or unparsable.
QDateTime LocalDateTime(const QJsonObject& object, const char* key);

// Each element of an array (a non-object reads as an empty object) through Entity::Create, in order;
// elements that yield nothing are dropped. A value that is not an array gives an empty list.
template <typename Entity>
std::vector<Entity> List(const QJsonValue& value)
{
    std::vector<Entity> entities;
    const QJsonArray array = value.toArray();
    entities.reserve(static_cast<std::size_t>(array.size()));
    for (const QJsonValue& element : array) {
        if (auto entity = Entity::Create(element.toObject())) {
            entities.push_back(std::move(*entity));
        }
    }
    return entities;
}

} // namespace Backend::Json
} // namespace Halvoren
