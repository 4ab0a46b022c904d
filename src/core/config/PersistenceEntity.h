#pragma once

#include <optional>
#include <string>

#include <QJsonObject>
#include <QJsonValue>

// Versioned settings files of the capture sources: the entity's own members plus "entityName" and
// "entityVersion", so a file of one kind is not taken for another, a newer file is refused and an
// older one migrated. An entity type T provides ToJson, static FromJson, the constants EntityName,
// CurrentVersion and DefaultFileName, and, when it can migrate, static MigrateToCurrentVersion.
// No lock is taken: callers (the GUI's main thread) do not write one file from two threads.
namespace Halvoren::Configuration {

inline constexpr char PersistenceEntityNameConfigKey[] = "entityName";
inline constexpr char PersistenceEntityVersionConfigKey[] = "entityVersion";

// The data directory's file of that name plus ".json".
std::string GetInternalFilePath(const std::string& name);

namespace Persistence {
// The file's object, or nothing (logged) when it is missing, malformed or not an object.
std::optional<QJsonObject> ReadObject(const std::string& path);
// False when the file cannot be written; true also when file writing is switched off.
bool WriteObject(const QJsonObject& object, const std::string& path);
void LogOtherEntity(const std::string& entityName, const std::string& found);
void LogNewerVersion(const std::string& entityName, int version, int currentVersion);
void LogMigrationFailed(const std::string& entityName, int version, int currentVersion);

template<typename T>
concept Migratable = requires(const QJsonObject& object, int version) {
    { T::MigrateToCurrentVersion(object, version) } -> std::convertible_to<std::optional<QJsonObject>>;
};
} // namespace Persistence

template<typename T>
class PersistenceEntity {
public:
    static QJsonObject ToJson(const T& entity)
    {
        QJsonObject object = entity.ToJson();
        object[PersistenceEntityNameConfigKey] = QString::fromStdString(std::string(T::EntityName));
        object[PersistenceEntityVersionConfigKey] = T::CurrentVersion;
        return object;
    }

    static std::optional<T> FromJson(const QJsonObject& object)
    {
        const std::string name = object.value(PersistenceEntityNameConfigKey).toString().toStdString();
        const int version = object.value(PersistenceEntityVersionConfigKey).toInt(0);
        const std::string entityName(T::EntityName);
        if (!name.empty() && name != entityName) {
            Persistence::LogOtherEntity(entityName, name);
            return std::nullopt;
        }
        if (version > T::CurrentVersion) {
            Persistence::LogNewerVersion(entityName, version, T::CurrentVersion);
            return std::nullopt;
        }
        if (version == T::CurrentVersion)
            return T::FromJson(object);
        if constexpr (Persistence::Migratable<T>) {
            const std::optional<QJsonObject> migrated = T::MigrateToCurrentVersion(object, version);
            if (!migrated) {
                Persistence::LogMigrationFailed(entityName, version, T::CurrentVersion);
                return std::nullopt;
            }
            return T::FromJson(*migrated);
        } else {
            return T::FromJson(object);
        }
    }
};

// An empty path means the entity's default file in the data directory.
template<typename T>
std::optional<T> ReadFromDisk(std::string filePath)
{
    if (filePath.empty())
        filePath = GetInternalFilePath(T::DefaultFileName);
    const std::optional<QJsonObject> object = Persistence::ReadObject(filePath);
    if (!object)
        return std::nullopt;
    return PersistenceEntity<T>::FromJson(*object);
}

template<typename T>
bool WriteToDisk(const T& entity, std::string filePath)
{
    if (filePath.empty())
        filePath = GetInternalFilePath(T::DefaultFileName);
    return Persistence::WriteObject(PersistenceEntity<T>::ToJson(entity), filePath);
}

} // namespace Halvoren::Configuration
