#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <type_traits>

// The core's configuration for native code. Single values go to the storage at `location` (empty:
// the core's own files, chosen by key); array values always live in the core's own files.
class HVConfig {
public:
    HVConfig() = default;
    explicit HVConfig(QString customLocation) : location(std::move(customLocation)) {}

    QString location;

    static QString hostnameConfigKey() { return QStringLiteral("HostServer"); }
    static QString portConfigKey() { return QStringLiteral("HostPort"); }
    static QString emailConfigKey() { return QStringLiteral("email"); }
    static QString deviceTrackingIdConfigKey() { return QStringLiteral("DeviceTrackingId"); }

    // The application data folder (holding the configuration files and the Logs folder); absent when
    // the core knows none.
    static std::optional<QString> locationPath();

    std::optional<QString> stringValue(const QString& key) const;
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<std::int32_t> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;

    bool setStringValue(const QString& value, const QString& key) const;
    bool setBoolValue(bool value, const QString& key) const;
    // The lower 32 bits, as a signed value.
    bool setIntValue(std::int64_t value, const QString& key) const;
    bool setDoubleValue(double value, const QString& key) const;
    void removeValueForKey(const QString& key) const;

    bool arrayContainsString(const QString& text, const QString& key) const;
    bool arrayAddString(const QString& text, const QString& key) const;
    bool arrayRemoveString(const QString& text, const QString& key) const;
};

namespace HVConfigDetail {

template <typename T> std::optional<T> Read(const HVConfig& config, const QString& key)
{
    if constexpr (std::is_same_v<T, QString>)
        return config.stringValue(key);
    else if constexpr (std::is_same_v<T, bool>)
        return config.boolValue(key);
    else if constexpr (std::is_integral_v<T>) {
        const std::optional<std::int32_t> value = config.intValue(key);
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
        const std::optional<double> value = config.doubleValue(key);
        return value ? std::optional<T>(static_cast<T>(*value)) : std::nullopt;
    } else
        return std::nullopt;
}

template <typename T> void Write(const HVConfig& config, const QString& key, const std::optional<T>& value)
{
    if (!value) {
        config.removeValueForKey(key);
        return;
    }
    if constexpr (std::is_same_v<T, QString>)
        config.setStringValue(*value, key);
    else if constexpr (std::is_same_v<T, bool>)
        config.setBoolValue(*value, key);
    else if constexpr (std::is_integral_v<T>)
        config.setIntValue(static_cast<std::int64_t>(*value), key);
    else if constexpr (std::is_floating_point_v<T>)
        config.setDoubleValue(static_cast<double>(*value), key);
    else
        config.removeValueForKey(key);
}

} // namespace HVConfigDetail

// One key of the core's own files with a default: reading an absent key first writes the default.
template <typename T> class ConfigStorage {
public:
    ConfigStorage(QString key, T defaultValue) : key(std::move(key)), defaultValue(std::move(defaultValue)) {}
    QString key;
    T defaultValue;

    T get() const
    {
        const HVConfig config;
        if (std::optional<T> value = HVConfigDetail::Read<T>(config, key))
            return *value;
        HVConfigDetail::Write<T>(config, key, defaultValue);
        return defaultValue;
    }
    void set(const T& value) const { HVConfigDetail::Write<T>(HVConfig(), key, value); }
};

// One key of the core's own files without a default: absent reads as nothing, and writing nothing
// removes the key.
template <typename T> class OptionalConfigStorage {
public:
    explicit OptionalConfigStorage(QString key) : key(std::move(key)) {}
    QString key;

    std::optional<T> get() const { return HVConfigDetail::Read<T>(HVConfig(), key); }
    void set(const std::optional<T>& value) const { HVConfigDetail::Write<T>(HVConfig(), key, value); }
};
