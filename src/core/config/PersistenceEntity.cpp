#include "config/PersistenceEntity.h"

#include <QJsonDocument>
#include <nlohmann/json.hpp>

#include "config/ConfigurationStorage.h"
#include "config/JsonReading.h"
#include "log/Logger.h"
#include "platform/DataLocation.h"

using nlohmann::json;

namespace Halvoren::Configuration {

std::string GetInternalFilePath(const std::string& name)
{
    return GetAppDataPath() + "/" + name + ".json";
}

namespace Persistence {

std::optional<QJsonObject> ReadObject(const std::string& path)
{
    const std::optional<json> loaded = ConfigurationStorage::LoadFile(path, false);
    if (!loaded) {
        LOG(Logger::Error, "Configuration", "Error reading configuration file: %s", path.c_str());
        return std::nullopt;
    }
    const std::string text = JsonReading::Dump(*loaded);
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (document.isNull() || !document.isObject()) {
        LOG(Logger::Error, "Configuration", "Error parsing configuration JSON (%s): %s", path.c_str(), text.c_str());
        return std::nullopt;
    }
    return document.object();
}

bool WriteObject(const QJsonObject& object, const std::string& path)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    const json document = json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (document.is_discarded())
        return false;
    return ConfigurationStorage::SaveFile(path, document);
}

void LogOtherEntity(const std::string& entityName, const std::string& found)
{
    LOG(Logger::Error, "PersistenceEntity", "Tried to read file %s but encountered %s", entityName.c_str(),
        found.c_str());
}

void LogNewerVersion(const std::string& entityName, int version, int currentVersion)
{
    LOG(Logger::Error, "PersistenceEntity", "Tried to read file %s with ver. %i (current ver. %i)", entityName.c_str(),
        version, currentVersion);
}

void LogMigrationFailed(const std::string& entityName, int version, int currentVersion)
{
    LOG(Logger::Error, "PersistenceEntity", "Could not migrate file %s from ver. %i (current ver. %i)", entityName.c_str(),
        version, currentVersion);
}

} // namespace Persistence
} // namespace Halvoren::Configuration
