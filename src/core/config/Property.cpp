#include <algorithm>

#include "config/Configuration.h"
#include "config/ConfigurationCore.h"
#include "config/ConfigurationStorage.h"
#include "platform/DataLocation.h"

namespace Halvoren::Configuration {
namespace {

template<typename T>
std::optional<T> Read(const std::string& key, const std::string& filePath)
{
    T value{};
    if (!ConfigurationCore::Get().GetProperty(filePath, key, &value))
        return std::nullopt;
    return value;
}

template<typename T>
bool Write(const std::string& key, const T& value, const std::string& filePath)
{
    return ConfigurationCore::Get().SetProperty(filePath, key, value);
}

std::optional<std::vector<std::string>> ReadList(const std::string& key)
{
    std::vector<std::string> list;
    if (!ConfigurationCore::Get().GetInternalProperty(key, &list))
        return std::nullopt;
    return list;
}

} // namespace

std::string GetPropertyString(const std::string& key, const std::string& defaultValue, const std::string& filePath)
{
    return Read<std::string>(key, filePath).value_or(defaultValue);
}

bool GetPropertyBool(const std::string& key, bool defaultValue, const std::string& filePath)
{
    return Read<bool>(key, filePath).value_or(defaultValue);
}

int GetPropertyInt(const std::string& key, int defaultValue, const std::string& filePath)
{
    return Read<int>(key, filePath).value_or(defaultValue);
}

uint32_t GetPropertyUint32(const std::string& key, uint32_t defaultValue, const std::string& filePath)
{
    return Read<unsigned int>(key, filePath).value_or(defaultValue);
}

double GetPropertyDouble(const std::string& key, double defaultValue, const std::string& filePath)
{
    return Read<double>(key, filePath).value_or(defaultValue);
}

std::optional<std::string> GetPropertyMaybeString(const std::string& key, const std::string& filePath)
{
    return Read<std::string>(key, filePath);
}

std::optional<bool> GetPropertyMaybeBool(const std::string& key, const std::string& filePath)
{
    return Read<bool>(key, filePath);
}

std::optional<int> GetPropertyMaybeInt(const std::string& key, const std::string& filePath)
{
    return Read<int>(key, filePath);
}

std::optional<uint32_t> GetPropertyMaybeUint32(const std::string& key, const std::string& filePath)
{
    return Read<unsigned int>(key, filePath);
}

std::optional<double> GetPropertyMaybeDouble(const std::string& key, const std::string& filePath)
{
    return Read<double>(key, filePath);
}

bool SetPropertyString(const std::string& key, const std::string& value, const std::string& filePath)
{
    return Write(key, value, filePath);
}

bool SetPropertyBool(const std::string& key, bool value, const std::string& filePath)
{
    return Write(key, value, filePath);
}

bool SetPropertyInt(const std::string& key, int value, const std::string& filePath)
{
    return Write(key, value, filePath);
}

bool SetPropertyUint32(const std::string& key, uint32_t value, const std::string& filePath)
{
    return Write<unsigned int>(key, value, filePath);
}

bool SetPropertyDouble(const std::string& key, double value, const std::string& filePath)
{
    return Write(key, value, filePath);
}

bool RemoveProperty(const std::string& key, const std::string& filePath)
{
    return ConfigurationCore::Get().RemoveProperty(filePath, key);
}

bool AddStringToArrayProperty(const std::string& key, const std::string& value)
{
    auto list = ReadList(key);
    if (!list)
        return false;
    list->push_back(value);
    return ConfigurationCore::Get().SetInternalProperty(key, *list);
}

bool FindStringInArrayProperty(const std::string& key, const std::string& value)
{
    const auto list = ReadList(key);
    return list && std::find(list->begin(), list->end(), value) != list->end();
}

bool RemoveStringFromArrayProperty(const std::string& key, const std::string& value)
{
    auto list = ReadList(key);
    if (!list)
        return false;
    list->erase(std::remove(list->begin(), list->end(), value), list->end());
    return ConfigurationCore::Get().SetInternalProperty(key, *list);
}

std::string GetFileLocation()
{
    return GetAppDataPath();
}

void SetShouldWriteToDisk(bool shouldWrite)
{
    ConfigurationStorage::SetShouldWriteToDisk(shouldWrite);
}

} // namespace Halvoren::Configuration
