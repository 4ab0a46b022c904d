/*
 * Translates between Qt types and the core's configuration functions, which are given UTF-8
 * strings. Single values pass the current location on every call and nothing is cached here, so a
 * changed location counts from the next call. A value the core doesn't return stays absent instead
 * of becoming a default, and setters hand back the core's own result.
 */
#include "HVConfig.h"

#include "config/Configuration.h"

namespace Config = Halvoren::Configuration;

namespace {

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace

std::optional<QString> HVConfig::locationPath()
{
    const std::string path = Config::GetFileLocation();
    if (path.empty())
        return std::nullopt;
    // Decoded with the system's 8-bit encoding, unlike the stored values, which are read as UTF-8.
    return QString::fromLocal8Bit(path.c_str());
}

std::optional<QString> HVConfig::stringValue(const QString& key) const
{
    const std::optional<std::string> value = Config::GetPropertyMaybeString(Utf8(key), Utf8(location));
    return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
}

std::optional<bool> HVConfig::boolValue(const QString& key) const
{
    return Config::GetPropertyMaybeBool(Utf8(key), Utf8(location));
}

std::optional<std::int32_t> HVConfig::intValue(const QString& key) const
{
    return Config::GetPropertyMaybeInt(Utf8(key), Utf8(location));
}

std::optional<double> HVConfig::doubleValue(const QString& key) const
{
    return Config::GetPropertyMaybeDouble(Utf8(key), Utf8(location));
}

bool HVConfig::setStringValue(const QString& value, const QString& key) const
{
    return Config::SetPropertyString(Utf8(key), Utf8(value), Utf8(location));
}

bool HVConfig::setBoolValue(bool value, const QString& key) const
{
    return Config::SetPropertyBool(Utf8(key), value, Utf8(location));
}

bool HVConfig::setIntValue(std::int64_t value, const QString& key) const
{
    // Going through the unsigned type keeps the lower 32 bits: 4294967295 is passed on as -1 and
    // 5000000000 as 705032704.
    return Config::SetPropertyInt(Utf8(key), static_cast<std::int32_t>(static_cast<std::uint32_t>(value)), Utf8(location));
}

bool HVConfig::setDoubleValue(double value, const QString& key) const
{
    return Config::SetPropertyDouble(Utf8(key), value, Utf8(location));
}

void HVConfig::removeValueForKey(const QString& key) const
{
    Config::RemoveProperty(Utf8(key), Utf8(location));
}

bool HVConfig::arrayContainsString(const QString& text, const QString& key) const
{
    // The location isn't passed on, so a custom one has no effect here or in the two calls below.
    return Config::FindStringInArrayProperty(Utf8(key), Utf8(text));
}

bool HVConfig::arrayAddString(const QString& text, const QString& key) const
{
    return Config::AddStringToArrayProperty(Utf8(key), Utf8(text));
}

bool HVConfig::arrayRemoveString(const QString& text, const QString& key) const
{
    return Config::RemoveStringFromArrayProperty(Utf8(key), Utf8(text));
}
