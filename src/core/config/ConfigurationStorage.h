#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace Halvoren::Configuration {

// Loads, changes and writes whole JSON configuration files; nothing is cached. Callers serialise
// access to one file with the locks of ConfigurationCore; shouldWriteToDisk is a plain flag.
class ConfigurationStorage {
public:
    // A missing file loads as JSON null. A file that exists but cannot be read gives no value, so
    // that no write replaces a file whose settings could not be seen. Malformed JSON is logged and
    // gives no value, or, with removeMalformed, is deleted and loads as null.
    static std::optional<nlohmann::json> LoadFile(const std::string& path, bool removeMalformed);
    // Writes beside the file and renames over it, so a failed write leaves the old file whole.
    static bool SaveFile(const std::string& path, const nlohmann::json& value);

    static bool ContainsProperty(const std::string& path, bool removeMalformed, const std::string& key);
    static bool SetProperty(const std::string& path, bool removeMalformed, const std::string& key,
                            const nlohmann::json& value);
    static bool RemoveProperty(const std::string& path, bool removeMalformed, const std::string& key);

    // Typed reads: false when the file, the member or its conversion fails (conversion errors are
    // logged). Instantiated for std::string, bool, int, unsigned, double and string lists.
    template<typename T>
    static bool GetProperty(const std::string& path, bool removeMalformed, const std::string& key, T* result);
    template<typename T>
    static bool GetPropertyLoaded(const nlohmann::json& document, const std::string& key, T* result);
    template<typename T>
    static bool SetProperty(const std::string& path, bool removeMalformed, const std::string& key, const T& value);

    static void SetShouldWriteToDisk(bool shouldWrite);

private:
    static inline bool shouldWriteToDisk = true;
};

} // namespace Halvoren::Configuration
