#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "config/TimedLock.h"

namespace Halvoren::Configuration {

// Knows which file holds each key and owns one timed lock per application file plus one shared by
// all files that callers name by path. Created by the first configuration access (which moves keys
// out of the general file) and kept until the process ends. Any thread may use it; an operation
// holds exactly one of the locks, waited for at most 100 ms, for its whole load-change-save.
class ConfigurationCore {
public:
    static constexpr char FilenameExtension[] = ".json";

    static ConfigurationCore& Get();

    ConfigurationCore();

    std::string GetFilePathForInternalKey(const std::string& key) const;

    // An empty file path means the key's own application file.
    bool RemoveProperty(const std::string& filePath, const std::string& key);
    bool RemoveInternalProperty(const std::string& key);

    // Typed reads and writes; instantiated for std::string, bool, int, unsigned, double and, for the
    // internal route only, std::vector<std::string>.
    template<typename T>
    bool GetProperty(const std::string& filePath, const std::string& key, T* result);
    template<typename T>
    bool SetProperty(const std::string& filePath, const std::string& key, const T& value);
    template<typename T>
    bool GetInternalProperty(const std::string& key, T* result);
    template<typename T>
    bool SetInternalProperty(const std::string& key, const T& value);

    void MigrateFromDefaultConfigFile();

    // The lock of an application file (any path the tables route to) and the one of all files
    // that callers name.
    TimedLock& LockForFile(const std::string& path);
    TimedLock& CustomFileLock() { return customFileLock_; }

private:

    std::string defaultFilePath_;
    std::unordered_map<std::string, std::string> keyFilePaths_;
    std::map<std::string, std::string> prefixFilePaths_;
    std::unordered_map<std::string, TimedLock> fileLocks_;
    TimedLock customFileLock_;

    static inline std::unique_ptr<ConfigurationCore> instance;
};

} // namespace Halvoren::Configuration
