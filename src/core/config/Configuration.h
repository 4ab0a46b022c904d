#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/ConfigurationKeys.h"

// Typed access to the settings. An empty file path means the application's own files, where the
// key table picks the file; any other path names a JSON file of the caller's, used as given.
// Getters give their default (or an empty optional) when the read fails; setters and removals
// report false. Any thread may call these; every access takes one file lock for at most 100 ms.
namespace Halvoren::Configuration {

inline constexpr char DefaultFileName[] = "config";
inline constexpr char SessionFileName[] = "config-session";
inline constexpr char DevicesFileName[] = "config-devices";
inline constexpr char StreamsFileName[] = "config-streams";

// Data directory + "/" + name + extension.
std::string GetFilePath(const std::string& name, const std::string& extension);

std::string GetPropertyString(const std::string& key, const std::string& defaultValue,
                              const std::string& filePath = {});
bool GetPropertyBool(const std::string& key, bool defaultValue, const std::string& filePath = {});
int GetPropertyInt(const std::string& key, int defaultValue, const std::string& filePath = {});
uint32_t GetPropertyUint32(const std::string& key, uint32_t defaultValue, const std::string& filePath = {});
double GetPropertyDouble(const std::string& key, double defaultValue, const std::string& filePath = {});

std::optional<std::string> GetPropertyMaybeString(const std::string& key, const std::string& filePath = {});
std::optional<bool> GetPropertyMaybeBool(const std::string& key, const std::string& filePath = {});
std::optional<int> GetPropertyMaybeInt(const std::string& key, const std::string& filePath = {});
std::optional<uint32_t> GetPropertyMaybeUint32(const std::string& key, const std::string& filePath = {});
std::optional<double> GetPropertyMaybeDouble(const std::string& key, const std::string& filePath = {});

bool SetPropertyString(const std::string& key, const std::string& value, const std::string& filePath = {});
bool SetPropertyBool(const std::string& key, bool value, const std::string& filePath = {});
bool SetPropertyInt(const std::string& key, int value, const std::string& filePath = {});
bool SetPropertyUint32(const std::string& key, uint32_t value, const std::string& filePath = {});
bool SetPropertyDouble(const std::string& key, double value, const std::string& filePath = {});

bool RemoveProperty(const std::string& key, const std::string& filePath = {});

// String lists, always in the application's own files. The read and the write back take the lock
// separately, so a concurrent writer in between wins.
bool AddStringToArrayProperty(const std::string& key, const std::string& value);
bool FindStringInArrayProperty(const std::string& key, const std::string& value);
bool RemoveStringFromArrayProperty(const std::string& key, const std::string& value);

std::string GetFileLocation();
void SetShouldWriteToDisk(bool shouldWrite);

} // namespace Halvoren::Configuration
