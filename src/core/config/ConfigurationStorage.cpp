#include "config/ConfigurationStorage.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "log/Logger.h"

using nlohmann::json;

namespace Halvoren::Configuration {
namespace {

constexpr char kCategory[] = "Configuration";

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& text)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    char buffer[16384];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            return ReadResult::Failed;
        }
        if (count == 0)
            break;
        text.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    return ReadResult::Ok;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = write(fd, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

// Integers keep their low 32 bits; floating-point numbers truncate toward zero first, saturating
// at the 64-bit range (NaN reads as 0); booleans give 1 or 0.
uint32_t LowBits(const json& value)
{
    switch (value.type()) {
    case json::value_t::number_integer:
        return static_cast<uint32_t>(value.get<int64_t>());
    case json::value_t::number_unsigned:
        return static_cast<uint32_t>(value.get<uint64_t>());
    case json::value_t::number_float: {
        const double number = std::trunc(value.get<double>());
        if (std::isnan(number))
            return 0;
        if (number >= 9223372036854775807.0)
            return static_cast<uint32_t>(INT64_MAX);
        if (number <= -9223372036854775808.0)
            return static_cast<uint32_t>(INT64_MIN);
        return static_cast<uint32_t>(static_cast<int64_t>(number));
    }
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    default:
        return static_cast<uint32_t>(value.get<int64_t>()); // throws the library's type error
    }
}

void Convert(const json& value, std::string* result) { *result = value.get<std::string>(); }
void Convert(const json& value, bool* result) { *result = value.get<bool>(); }
void Convert(const json& value, int* result) { *result = static_cast<int>(LowBits(value)); }
void Convert(const json& value, unsigned int* result) { *result = LowBits(value); }
void Convert(const json& value, double* result)
{
    if (value.is_boolean())
        throw json::type_error::create(302, "type must be number, but is boolean", &value);
    *result = value.get<double>();
}
void Convert(const json& value, std::vector<std::string>* result)
{
    std::vector<std::string> list;
    if (value.is_array()) {
        for (const auto& element : value)
            list.push_back(element.get<std::string>());
    }
    *result = std::move(list);
}

} // namespace

std::optional<json> ConfigurationStorage::LoadFile(const std::string& path, bool removeMalformed)
{
    if (path.empty())
        return std::nullopt;
    std::string text;
    switch (ReadWholeFile(path, text)) {
    case ReadResult::Missing:
        return json();
    case ReadResult::Failed:
        LOG(Logger::Error, kCategory, "Cannot read configuration file %s: %s", path.c_str(), strerror(errno));
        return std::nullopt;
    case ReadResult::Ok:
        break;
    }
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        LOG(Logger::Error, kCategory, "JSON error parsing file %s: %s", path.c_str(), error.what());
    }
    if (!removeMalformed)
        return std::nullopt;
    if (unlink(path.c_str()) != 0) {
        LOG(Logger::Error, kCategory, "Failed to remove file %s: code=%i", path.c_str(), errno);
        return std::nullopt;
    }
    LOG(Logger::Warning, kCategory, "Removed configuration file %s due to malformed JSON", path.c_str());
    return json();
}

bool ConfigurationStorage::SaveFile(const std::string& path, const json& value)
{
    if (!shouldWriteToDisk)
        return true;
    if (path.empty())
        return false;

    std::string text;
    try {
        text = value.dump(4) + "\n";
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Cannot write configuration file %s: %s", path.c_str(), error.what());
        return false;
    }

    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = (slash == std::string::npos ? std::string() : dir) + "." + name + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0)
        fchmod(fd, old.st_mode & 07777);
    const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
    const int writeErrno = errno;
    if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
        LOG(Logger::Error, kCategory, "Failed to write configuration file %s: %s", path.c_str(),
            strerror(ok ? errno : writeErrno));
        unlink(temp.c_str());
        return false;
    }
    return true;
}

bool ConfigurationStorage::ContainsProperty(const std::string& path, bool removeMalformed, const std::string& key)
{
    try {
        const auto document = LoadFile(path, removeMalformed);
        return document && document->is_object() && document->contains(key);
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Error checking property existence (%s) in configuration file: %s",
            key.c_str(), error.what());
    } catch (...) {
        LOG(Logger::Error, kCategory, "Unknown error checking property existence (%s) in configuration file",
            key.c_str());
    }
    return false;
}

bool ConfigurationStorage::SetProperty(const std::string& path, bool removeMalformed, const std::string& key,
                                       const json& value)
{
    try {
        auto document = LoadFile(path, removeMalformed);
        if (!document)
            return false;
        // The value stored already, of the same kind: the file stays as it is, without a write and a
        // sync to disk (callers set what they read back, on the GUI thread among others).
        if (document->is_object()) {
            const auto stored = document->find(key);
            // A whole number read back is unsigned, one set is signed: the same kind all the same.
            const bool sameKind = stored != document->end()
                && (stored->type() == value.type() || (stored->is_number_integer() && value.is_number_integer()));
            if (sameKind && *stored == value)
                return true;
        }
        (*document)[key] = value;
        return SaveFile(path, *document);
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Error setting property (%s) in configuration file: %s", key.c_str(),
            error.what());
    } catch (...) {
        LOG(Logger::Error, kCategory, "Unknown error setting property (%s) in configuration file", key.c_str());
    }
    return false;
}

bool ConfigurationStorage::RemoveProperty(const std::string& path, bool removeMalformed, const std::string& key)
{
    try {
        auto document = LoadFile(path, removeMalformed);
        if (!document)
            return false;
        document->erase(key);
        return SaveFile(path, *document);
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Error removing property (%s) from configuration file: %s", key.c_str(),
            error.what());
    } catch (...) {
        LOG(Logger::Error, kCategory, "Unknown error removing property (%s) from configuration file",
            key.c_str());
    }
    return false;
}

template<typename T>
bool ConfigurationStorage::GetPropertyLoaded(const json& document, const std::string& key, T* result)
{
    constexpr bool isList = std::is_same_v<T, std::vector<std::string>>;
    if (!document.is_object()) {
        if constexpr (isList)
            result->clear();
        return isList;
    }
    const auto found = document.find(key);
    if (found == document.end()) {
        if constexpr (isList)
            result->clear();
        return isList;
    }
    if constexpr (isList) {
        if (!found->is_array() && !found->is_null())
            return false;
    }
    Convert(*found, result);
    return true;
}

template<typename T>
bool ConfigurationStorage::GetProperty(const std::string& path, bool removeMalformed, const std::string& key,
                                       T* result)
{
    try {
        const auto document = LoadFile(path, removeMalformed);
        if (!document)
            return false;
        return GetPropertyLoaded(*document, key, result);
    } catch (const std::exception& error) {
        LOG(Logger::Error, kCategory, "Error getting property (%s) from configuration file: %s", key.c_str(),
            error.what());
    } catch (...) {
        LOG(Logger::Error, kCategory, "Unknown error getting property (%s) from configuration file", key.c_str());
    }
    return false;
}

template<typename T>
bool ConfigurationStorage::SetProperty(const std::string& path, bool removeMalformed, const std::string& key,
                                       const T& value)
{
    return SetProperty(path, removeMalformed, key, json(value));
}

void ConfigurationStorage::SetShouldWriteToDisk(bool shouldWrite)
{
    shouldWriteToDisk = shouldWrite;
}

#define HALVOREN_STORAGE_INSTANTIATE(T)                                                                        \
    template bool ConfigurationStorage::GetProperty<T>(const std::string&, bool, const std::string&, T*);      \
    template bool ConfigurationStorage::GetPropertyLoaded<T>(const json&, const std::string&, T*);             \
    template bool ConfigurationStorage::SetProperty<T>(const std::string&, bool, const std::string&, const T&);
HALVOREN_STORAGE_INSTANTIATE(std::string)
HALVOREN_STORAGE_INSTANTIATE(bool)
HALVOREN_STORAGE_INSTANTIATE(int)
HALVOREN_STORAGE_INSTANTIATE(unsigned int)
HALVOREN_STORAGE_INSTANTIATE(double)
HALVOREN_STORAGE_INSTANTIATE(std::vector<std::string>)
#undef HALVOREN_STORAGE_INSTANTIATE

} // namespace Halvoren::Configuration
