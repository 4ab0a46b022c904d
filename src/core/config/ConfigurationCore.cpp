#include "config/ConfigurationCore.h"

#include <chrono>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/Configuration.h"
#include "config/ConfigurationStorage.h"
#include "platform/DataLocation.h"

using nlohmann::json;

namespace Halvoren::Configuration {
namespace {

constexpr std::chrono::milliseconds kLockTimeout(100);

const std::map<std::string, std::string> KeyToFileMap = {
    {DisableTelemetryConfigKey, DefaultFileName},
    {MainWindowStateConfigKey, DefaultFileName},
    {AlertsReadConfigKey, DefaultFileName},
    {StreamOnlyRoomsConfigKey, DefaultFileName},
    {LayoutMaxThumbnailsCountConfigKey, DefaultFileName},
    {LayoutThumbnailsModeConfigKey, DefaultFileName},
    {UserCameraVideoCodecConfigKey, DefaultFileName},
    {ContentStreamVideoCodecConfigKey, DefaultFileName},
    {ContentStreamAudioCodecConfigKey, DefaultFileName},
    {EnableRecordingAgentTestingConfigKey, DefaultFileName},
    {ServerHostnameConfigKey, SessionFileName},
    {ServerPortConfigKey, SessionFileName},
    {IDTokenConfigKey, SessionFileName},
    {AccessTokenConfigKey, SessionFileName},
    {AccessTokenExpirationConfigKey, SessionFileName},
    {RefreshTokenConfigKey, SessionFileName},
    {LastLoggedEmailConfigKey, SessionFileName},
    {EmailConfigKey, SessionFileName},
    {DisplayNameConfigKey, SessionFileName},
    {DeviceTrackingIDConfigKey, SessionFileName},
    {ServerOnPremConfigKey, SessionFileName},
    {RoomIDConfigKey, SessionFileName},
    {RoomHashConfigKey, SessionFileName},
    {BoxTokenConfigKey, SessionFileName},
    {FrameIOTokenConfigKey, SessionFileName},
    {CameraNameConfigKey, DevicesFileName},
    {CameraEnabledConfigKey, DevicesFileName},
    {MicNameConfigKey, DevicesFileName},
    {MicEnabledConfigKey, DevicesFileName},
    {SpeakerNameConfigKey, DevicesFileName},
    {SpeakerEnabledConfigKey, DevicesFileName},
    {CameraQualityPresetConfigKey, DevicesFileName},
    {CameraBackgroundBlurConfigKey, DevicesFileName},
    {PushToTalkConfigKey, DevicesFileName},
    {PushToTalkNotificationDisabledConfigKey, DevicesFileName},
    {NoiseSuppressionConfigKey, DevicesFileName},
    {SDRLuminanceKey, DevicesFileName},
    {IsSpeakerSurroundSoundEnabledConfigKey, DevicesFileName},
};

const std::map<std::string, std::string> PrefixToFileMap = {
    {"NativeStream.Decklink", StreamsFileName},
    {"NativeStream.Device", StreamsFileName},
    {"NativeStream.File", StreamsFileName},
    {"NativeStream.NDI", StreamsFileName},
    {"NativeStream.URL", StreamsFileName},
    {"Screenshare", StreamsFileName},
};

// Runs f under the lock, or gives false when the lock is not had within 100 ms.
template<typename F>
bool WithLock(TimedLock& lock, F&& f)
{
    if (!lock.try_lock_for(kLockTimeout))
        return false;
    std::lock_guard guard(lock, std::adopt_lock);
    return f();
}

} // namespace

std::string GetFilePath(const std::string& name, const std::string& extension)
{
    return GetAppDataPath() + "/" + name + extension;
}

ConfigurationCore& ConfigurationCore::Get()
{
    static std::once_flag once;
    std::call_once(once, [] { instance = std::make_unique<ConfigurationCore>(); });
    return *instance;
}

ConfigurationCore::ConfigurationCore()
{
    defaultFilePath_ = GetFilePath(DefaultFileName, FilenameExtension);
    fileLocks_.try_emplace(defaultFilePath_);
    for (const auto& [key, file] : KeyToFileMap) {
        const std::string path = GetFilePath(file, FilenameExtension);
        keyFilePaths_.emplace(key, path);
        fileLocks_.try_emplace(path);
    }
    for (const auto& [prefix, file] : PrefixToFileMap) {
        const std::string path = GetFilePath(file, FilenameExtension);
        prefixFilePaths_.emplace(prefix, path);
        fileLocks_.try_emplace(path);
    }
    MigrateFromDefaultConfigFile();
}

std::string ConfigurationCore::GetFilePathForInternalKey(const std::string& key) const
{
    if (const auto found = keyFilePaths_.find(key); found != keyFilePaths_.end())
        return found->second;
    for (const auto& [prefix, path] : prefixFilePaths_) {
        if (key.compare(0, prefix.size(), prefix) == 0)
            return path;
    }
    return defaultFilePath_;
}

TimedLock& ConfigurationCore::LockForFile(const std::string& path)
{
    // Every routed path has its lock from construction; the map never changes afterwards.
    return fileLocks_.at(path);
}

bool ConfigurationCore::RemoveProperty(const std::string& filePath, const std::string& key)
{
    if (filePath.empty())
        return RemoveInternalProperty(key);
    return WithLock(customFileLock_, [&] { return ConfigurationStorage::RemoveProperty(filePath, true, key); });
}

bool ConfigurationCore::RemoveInternalProperty(const std::string& key)
{
    const std::string path = GetFilePathForInternalKey(key);
    return WithLock(LockForFile(path), [&] { return ConfigurationStorage::RemoveProperty(path, true, key); });
}

template<typename T>
bool ConfigurationCore::GetProperty(const std::string& filePath, const std::string& key, T* result)
{
    if (filePath.empty())
        return GetInternalProperty(key, result);
    return WithLock(customFileLock_,
                    [&] { return ConfigurationStorage::GetProperty(filePath, false, key, result); });
}

template<typename T>
bool ConfigurationCore::SetProperty(const std::string& filePath, const std::string& key, const T& value)
{
    if (filePath.empty())
        return SetInternalProperty(key, value);
    return WithLock(customFileLock_,
                    [&] { return ConfigurationStorage::SetProperty(filePath, false, key, value); });
}

template<typename T>
bool ConfigurationCore::GetInternalProperty(const std::string& key, T* result)
{
    const std::string path = GetFilePathForInternalKey(key);
    return WithLock(LockForFile(path), [&] { return ConfigurationStorage::GetProperty(path, true, key, result); });
}

template<typename T>
bool ConfigurationCore::SetInternalProperty(const std::string& key, const T& value)
{
    const std::string path = GetFilePathForInternalKey(key);
    return WithLock(LockForFile(path), [&] { return ConfigurationStorage::SetProperty(path, true, key, value); });
}

void ConfigurationCore::MigrateFromDefaultConfigFile()
{
    auto document = ConfigurationStorage::LoadFile(defaultFilePath_, true);
    if (!document || !document->is_object())
        return;
    std::vector<std::string> moved;
    for (const auto& [key, value] : document->items()) {
        const std::string target = GetFilePathForInternalKey(key);
        if (target == defaultFilePath_)
            continue;
        // A value already in the key's own file wins over the stale one in the general file.
        if (!ConfigurationStorage::ContainsProperty(target, true, key)
            && !ConfigurationStorage::SetProperty(target, true, key, value)) {
            continue; // keep it where it is rather than lose it
        }
        moved.push_back(key);
    }
    for (const auto& key : moved)
        document->erase(key);
    ConfigurationStorage::SaveFile(defaultFilePath_, *document);
}

#define HALVOREN_CORE_INSTANTIATE(T)                                                                 \
    template bool ConfigurationCore::GetInternalProperty<T>(const std::string&, T*);                \
    template bool ConfigurationCore::SetInternalProperty<T>(const std::string&, const T&);
#define HALVOREN_CORE_INSTANTIATE_ALL(T)                                                             \
    HALVOREN_CORE_INSTANTIATE(T)                                                                     \
    template bool ConfigurationCore::GetProperty<T>(const std::string&, const std::string&, T*);    \
    template bool ConfigurationCore::SetProperty<T>(const std::string&, const std::string&, const T&);
HALVOREN_CORE_INSTANTIATE_ALL(std::string)
HALVOREN_CORE_INSTANTIATE_ALL(bool)
HALVOREN_CORE_INSTANTIATE_ALL(int)
HALVOREN_CORE_INSTANTIATE_ALL(unsigned int)
HALVOREN_CORE_INSTANTIATE_ALL(double)
HALVOREN_CORE_INSTANTIATE(std::vector<std::string>)
#undef HALVOREN_CORE_INSTANTIATE_ALL
#undef HALVOREN_CORE_INSTANTIATE

} // namespace Halvoren::Configuration
